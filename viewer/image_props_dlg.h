#pragma once
// CImagePropsDlg: the size, format and oversampling of an image to save. Width and height stay locked to
// the window's aspect while the user types (a field typed in sets the other when it loses the focus, and
// OK does so for the field typed in last); sides the export cannot take are corrected and shown, and OK then
// keeps the dialog open.

#include "engine/frame/export/save_image.h"
#include "platform/mfc/dialog.h"

class CImagePropsDlg : public CDialog {
  public:
    CImagePropsDlg(int width, int height, CWnd* parent = nullptr);

    int m_width;
    int m_height;
    int m_formatIndex = 1;       // 0 BMP, 1 JPEG
    int m_oversamplingIndex = 1; // 0 none, 1 simple, 2 double
    float m_aspect;              // height / width of the window

    BOOL OnInitDialog() override;
    void OnOK() override;

    // The export of the chosen size, format and oversampling into the file.
    ZTX::ImageExportStruct_TYP ExportRecord(const char* path) const;

  protected:
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnKillFocusWidth();
    afx_msg void OnKillFocusHeight();
    afx_msg void OnChangeWidth();
    afx_msg void OnChangeHeight();

    DECLARE_MESSAGE_MAP()

  private:
    // The side typed in since its lock was last applied (0 none), so that Enter locks it as well.
    int m_editedSide = 0;
    // Set while this dialog writes the fields itself, which is no typing.
    bool m_writingFields = false;
    void Lock(int side);
};
