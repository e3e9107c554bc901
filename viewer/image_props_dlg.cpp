#include "viewer/image_props_dlg.h"

#include "platform/mfc/controls.h"
#include "viewer/image_props.h"
#include "viewer/resource_ids.h"

using namespace vi::viewer;

BEGIN_MESSAGE_MAP(CImagePropsDlg, CDialog)
ON_EN_KILLFOCUS(IDC_IMAGE_WIDTH, OnKillFocusWidth)
ON_EN_KILLFOCUS(IDC_IMAGE_HEIGHT, OnKillFocusHeight)
ON_EN_CHANGE(IDC_IMAGE_WIDTH, OnChangeWidth)
ON_EN_CHANGE(IDC_IMAGE_HEIGHT, OnChangeHeight)
END_MESSAGE_MAP()

CImagePropsDlg::CImagePropsDlg(int width, int height, CWnd* parent)
    : CDialog(IDD_IMAGE_PROPS, parent), m_width(width), m_height(height),
      m_aspect(width != 0 ? float(height) / float(width) : 1.0f) {}

BOOL CImagePropsDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CComboBox format(GetDlgItem(IDC_IMAGE_FORMAT)), oversampling(GetDlgItem(IDC_IMAGE_OVERSAMPLING));
    CString text;
    text.LoadString(IDS_FORMAT_BMP);
    format.AddString(text);
    text.LoadString(IDS_FORMAT_JPEG);
    format.AddString(text);
    text.LoadString(IDS_NO_ANTIALIASING);
    oversampling.AddString(text);
    oversampling.AddString("Einfache Kantenglättung");
    oversampling.AddString("Doppelte Kantenglättung");
    m_writingFields = true;
    UpdateData(FALSE);
    m_writingFields = false;
    m_editedSide = 0;
    return TRUE;
}

void CImagePropsDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_IMAGE_WIDTH, m_width);
    DDX_Text(dx, IDC_IMAGE_HEIGHT, m_height);
    DDX_CBIndex(dx, IDC_IMAGE_FORMAT, m_formatIndex);
    DDX_CBIndex(dx, IDC_IMAGE_OVERSAMPLING, m_oversamplingIndex);
    if (dx->m_bSaveAndValidate && CorrectImageSides(&m_width, &m_height, m_aspect)) {
        // The corrected sides are shown, so that a second OK takes them.
        m_writingFields = true;
        SetDlgItemInt(m_hWnd, IDC_IMAGE_WIDTH, UINT(m_width), TRUE);
        SetDlgItemInt(m_hWnd, IDC_IMAGE_HEIGHT, UINT(m_height), TRUE);
        m_writingFields = false;
        dx->Fail();
    }
}

void CImagePropsDlg::Lock(int side) {
    m_editedSide = 0;
    // A side that is no number stays for OK to refuse.
    BOOL number = FALSE;
    const int value = int(GetDlgItemInt(m_hWnd, side, &number, TRUE));
    if (!number)
        return;
    if (side == IDC_IMAGE_WIDTH) {
        m_width = value;
        m_height = HeightForWidth(m_width, m_aspect);
    } else {
        m_height = value;
        m_width = WidthForHeight(m_height, m_aspect);
    }
    m_writingFields = true;
    SetDlgItemInt(m_hWnd, side == IDC_IMAGE_WIDTH ? IDC_IMAGE_HEIGHT : IDC_IMAGE_WIDTH,
                  UINT(side == IDC_IMAGE_WIDTH ? m_height : m_width), TRUE);
    m_writingFields = false;
}

// Only a side typed in sets the other: the focus merely passing a field (or leaving it as the dialog
// closes) would set the typed side again from a truncated value (320 wide gives 239 high gives 319 wide).
void CImagePropsDlg::OnKillFocusWidth() {
    if (m_editedSide == IDC_IMAGE_WIDTH)
        Lock(IDC_IMAGE_WIDTH);
}

void CImagePropsDlg::OnKillFocusHeight() {
    if (m_editedSide == IDC_IMAGE_HEIGHT)
        Lock(IDC_IMAGE_HEIGHT);
}

void CImagePropsDlg::OnChangeWidth() {
    if (!m_writingFields)
        m_editedSide = IDC_IMAGE_WIDTH;
}

void CImagePropsDlg::OnChangeHeight() {
    if (!m_writingFields)
        m_editedSide = IDC_IMAGE_HEIGHT;
}

void CImagePropsDlg::OnOK() {
    // Enter presses OK without the field losing the focus: the side typed in last sets the other here,
    // unless it is one the exchange corrects from the other side.
    BOOL number = FALSE;
    const int typed = m_editedSide ? int(GetDlgItemInt(m_hWnd, m_editedSide, &number, TRUE)) : 0;
    if (number && typed >= kMinImageSide && typed <= kMaxImageSide)
        Lock(m_editedSide);
    CDialog::OnOK();
}

ZTX::ImageExportStruct_TYP CImagePropsDlg::ExportRecord(const char* path) const {
    ZTX::ImageExportStruct_TYP record{};
    // The exchange keeps the sides within what the record holds.
    record.width = uint16_t(m_width < kMinImageSide   ? kMinImageSide
                            : m_width > kMaxImageSide ? kMaxImageSide
                                                      : m_width);
    record.height = uint16_t(m_height < kMinImageSide   ? kMinImageSide
                             : m_height > kMaxImageSide ? kMaxImageSide
                                                        : m_height);
    record.oversampling = OversamplingOfIndex(m_oversamplingIndex);
    record.fileName = path;
    record.format = ExportFormatOfIndex(m_formatIndex);
    record.jpegQuality = 0.9f;
    return record;
}
