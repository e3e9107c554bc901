// The view window's dialogs: saving the view as an image, the info dialog and the keyboard help.
#include <windows.h>

#include <htmlhelp.h>

#include <cmath>
#include <vector>

#include "engine/frame/export/save_image.h"
#include "platform/mfc/file.h"
#include "platform/mfc/file_dialog.h"
#include "platform/mfc/wait_cursor.h"
#include "platform/mfc/win_app.h"
#include "viewer/context_menu.h"
#include "viewer/dexalo_control_3d.h"
#include "viewer/image_props.h"
#include "viewer/image_props_dlg.h"
#include "viewer/info_dlg.h"
#include "viewer/operation_texts.h"
#include "viewer/resource_ids.h"

using namespace vi::viewer;

namespace {

using HtmlHelpAFn = HWND(WINAPI*)(HWND, LPCSTR, UINT, DWORD_PTR);

// HTML Help, loaded on first use and kept for the process.
HtmlHelpAFn HtmlHelpEntry() {
    static HtmlHelpAFn entry = [] {
        HMODULE module = ::LoadLibraryA("hhctrl.ocx");
        return module ? reinterpret_cast<HtmlHelpAFn>(
                            reinterpret_cast<void*>(::GetProcAddress(module, "HtmlHelpA")))
                      : nullptr;
    }();
    return entry;
}

} // namespace

void CDexaloControl3D::OnSaveImage() {
    int w = 0, h = 0;
    if (!ClientSize(&w, &h))
        return;
    // Owned by the view window, so that it takes no other command while they are open.
    CImagePropsDlg props(w, h, this);
    if (props.DoModal() != IDOK)
        return;
    CFileDialog save(FALSE, DefaultExtensionOfIndex(props.m_formatIndex), nullptr,
                     OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, nullptr, this, 0, TRUE);
    if (save.DoModal() != IDOK)
        return;
    const CString path = save.GetPathName();
    ZTX::ImageExportStruct_TYP record = props.ExportRecord(path);

    HDC dc = ::GetDC(m_hWnd);
    if (PrepareFrame(dc)) {
        CWaitCursorScope wait;
        std::vector<ZTX::Light_*> lights;
        CollectActiveLights(lights);
        // A failed export is not reported: the user sees no file.
        ZTX::SaveImage(&m_params, uint32_t(m_objects.size()), m_objects.empty() ? nullptr : m_objects.data(),
                       uint32_t(lights.size()), lights.empty() ? nullptr : lights.data(), &record);
        AfterRender();
    }
    ::ReleaseDC(m_hWnd, dc);
}

void CDexaloControl3D::OnInfo() {
    // The model stands still while the dialog is open and goes on turning without a jump afterwards.
    const bool turning = std::fabs(m_autoRotationSpeed) >= kRotationStopped;
    const float speed = m_autoRotationSpeed;
    if (turning)
        m_autoRotationSpeed = 0;
    CInfoDlg info(this);
    info.DoModal();
    if (turning) {
        m_autoRotationSpeed = speed;
        m_lastRotationTick = ::GetTickCount();
    }
}

void CDexaloControl3D::ShowKeyboardHelp() {
    HMODULE module = AfxGetResourceHandle();
    HRSRC resource = ::FindResourceA(module, MAKEINTRESOURCEA(IDR_KEYBOARD_HELP), "HelpFile");
    const DWORD size = resource ? ::SizeofResource(module, resource) : 0;
    HGLOBAL loaded = size ? ::LoadResource(module, resource) : nullptr;
    const void* bytes = loaded ? ::LockResource(loaded) : nullptr;
    if (!bytes)
        return;

    // The page is written once per window and kept while its help window may read it.
    if (m_helpFile.empty() || ::GetFileAttributesA(m_helpFile.c_str()) == INVALID_FILE_ATTRIBUTES) {
        DeleteHelpFiles();
        char dir[MAX_PATH] = {}, reserved[MAX_PATH] = {};
        const DWORD n = ::GetTempPathA(MAX_PATH, dir);
        if (n == 0 || n >= MAX_PATH || !::GetTempFileNameA(dir, "korva", 0, reserved))
            return;
        const std::string chm = HelpFileNameOf(reserved);
        // A new file only: a file already there under that name is never written into.
        CFile file;
        const bool created =
            chm != reserved &&
            file.Open(chm.c_str(), CFile::modeCreate | CFile::modeCreateNew | CFile::modeWrite);
        const bool written = created && file.Write(bytes, size);
        file.Close();
        if (!written) {
            if (created)
                ::DeleteFileA(chm.c_str());
            ::DeleteFileA(reserved);
            return;
        }
        m_helpFile = chm;
        m_helpReservation = reserved;
    }
    if (HtmlHelpAFn htmlHelp = HtmlHelpEntry())
        htmlHelp(m_hWnd, m_helpFile.c_str(), HH_DISPLAY_TOPIC, 0);
}

void CDexaloControl3D::DeleteHelpFiles() {
    if (m_helpFile.empty() && m_helpReservation.empty())
        return;
    // The help window holds the file open while it shows it.
    if (HtmlHelpAFn htmlHelp = HtmlHelpEntry())
        htmlHelp(nullptr, nullptr, HH_CLOSE_ALL, 0);
    // A help system that keeps the file open beyond that (Wine's does, until the process ends) leaves it,
    // and the file reserving its name, to be deleted at the next start of the system where it can.
    if (!m_helpFile.empty() && !::DeleteFileA(m_helpFile.c_str())) {
        ::MoveFileExA(m_helpFile.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
        if (!m_helpReservation.empty())
            ::MoveFileExA(m_helpReservation.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    } else if (!m_helpReservation.empty()) {
        ::DeleteFileA(m_helpReservation.c_str());
    }
    m_helpFile.clear();
    m_helpReservation.clear();
}
