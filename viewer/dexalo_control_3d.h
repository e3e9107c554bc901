#pragma once
// CDexaloControl3D: the viewer's single top-level window. It owns the scene the user looks at (objects,
// lights, background record and its textures, stored viewpoints and their names) and the engine objects
// that draw it (back buffer, view), opens object files through the object-file reader, draws one frame per
// paint message and moves the camera with the mouse, the wheel and the keyboard.

#include <windows.h>

#include <string>
#include <vector>

#include "engine/render/render_params.h"
#include "engine/render/view/view.h"
#include "platform/mfc/wnd.h"
#include "viewer/camera.h"
#include "viewer/scene_chunks.h"

namespace vi::viewer {
class StartupDecode;
class StartupModelLoad;
} // namespace vi::viewer
namespace vi::codec {
struct Y3DPreparedFile;
}

namespace ZTX {
class Object_;
class Light_;
class Texture_;
} // namespace ZTX

class CDexaloControl3D : public CWnd {
  public:
    CDexaloControl3D();
    ~CDexaloControl3D() override;

    // The start-up file, set before the window is created; empty when there is none.
    CString m_strObjectPath;
    // Where the size handler stores the window rectangle; null until the application sets it.
    RECT* m_pPlacementRect = nullptr;
    // The start-up file's decode begun while the engine started, or null; the open of that file takes it.
    vi::viewer::StartupDecode* m_pStartupDecode = nullptr;
    // The start-up file's model load prepared while the engine started, or null; its open takes it.
    vi::viewer::StartupModelLoad* m_pStartupModelLoad = nullptr;

    virtual bool ApplyBackground(const vi::viewer::BackgroundRecord& record);
    virtual bool PrepareFrame(HDC dc);
    virtual bool Render(HDC dc);
    virtual void AfterRender() {}
    // The progress of a long operation in the window's title.
    virtual void BeginProgress();
    virtual void ShowProgress(float fraction);
    virtual void EndProgress();

    // True when the scene has objects afterwards. A file that yields no objects leaves the current scene
    // as it was.
    bool OpenFile(const char* path);
    void OnOpenFile();

    // The context menu at a point of the screen; the menu resource prepared for the current state (the
    // caller destroys it; its first popup is the menu that is shown).
    void ShowContextMenu(CPoint screen);
    HMENU LoadContextMenu() const;
    // What a command of the context menu (500 to 550) or of the viewpoint submenu (600 to 799) does.
    void ExecuteCommand(UINT id);
    // Shadows of the active lights, with the progress in the title; Escape or the cancel item stop it, and
    // then no shadows are left.
    void RunShadowComputation();
    void OnSaveImage();
    void OnInfo();
    void ShowKeyboardHelp();
    // True while a shadow computation runs and the window was asked to close: the computation stops and
    // the window closes after it.
    bool CloseRequested() const { return m_closeRequested; }

    // Camera operations (each tells the view and repaints).
    void HomeView();
    void ShowAll();
    void Pan(float dx, float dy);
    void Rotate(float yaw, float pitch, bool aroundEye);
    void ZoomCentered(float factor);
    void ZoomAtCursor(float factor);
    void ScaleEyeDistance(float factor);
    void RaiseEye(float fraction, bool withTarget);
    void ToggleWalkMode();
    void WalkStep();
    bool GetSceneBounds(vi::viewer::SceneBounds* out) const;

    // What the window holds (read-only).
    const std::vector<ZTX::Object_*>& Objects() const { return m_objects; }
    const std::vector<ZTX::Light_*>& Lights() const { return m_lights; }
    const std::vector<vi::viewer::Viewpoint>& Viewpoints() const { return m_viewpoints; }
    const std::vector<std::string>& ViewpointNames() const { return m_viewpointNames; }
    const vi::viewer::BackgroundRecord& Background() const { return m_background; }
    const ZTX::ViewDescStruct_TYP& ViewDesc() const { return m_viewDesc; }
    const ZTX::RenderParamsStruct_TYP& RenderParams() const { return m_params; }
    uint32_t StandardLightCount() const { return m_standardLightCount; }
    uint32_t LightMask() const { return m_lightMask; }
    bool ShadowsOn() const { return m_shadowsOn; }
    bool NightView() const { return m_nightView; }
    bool WalkMode() const { return m_walkMode; }
    bool ShadowComputationRunning() const { return m_shadowComputationRunning; }
    bool DragActive() const { return m_dragActive; }
    float AutoRotationSpeed() const { return m_autoRotationSpeed; }
    int32_t PendingViewpoint() const { return m_pendingViewpoint; }
    // The lights a frame uses now (standard lights by the mask and the time of day, then the others).
    void CollectActiveLights(std::vector<ZTX::Light_*>& out) const;

  protected:
    afx_msg void OnPaint();
    afx_msg int OnCreate(LPCREATESTRUCT create);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnDestroy();
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg void OnSysKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnMButtonDown(UINT flags, CPoint point);
    afx_msg void OnMButtonUp(UINT flags, CPoint point);
    afx_msg void OnRButtonDown(UINT flags, CPoint point);
    afx_msg void OnRButtonUp(UINT flags, CPoint point);
    afx_msg LRESULT OnCaptureChanged(WPARAM, LPARAM newOwner);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    afx_msg void OnCommandRange(UINT id);
    afx_msg void OnContextMenu(CWnd* wnd, CPoint point);
    afx_msg void OnClose();

    DECLARE_MESSAGE_MAP()

  private:
    // What one file yields, held apart until it is known to have objects.
    struct LoadedScene {
        std::vector<ZTX::Object_*> objects;
        std::vector<ZTX::Light_*> lights;
        std::vector<vi::viewer::Viewpoint> viewpoints;
        std::vector<std::string> viewpointNames;
        bool hasBackground = false;
        vi::viewer::BackgroundRecord background;
        unsigned long optionWord = 0;
        vi::viewer::StandardLights standardLights;
        void Release();
    };
    // decoded: the same bytes decoded (and their models prepared) beforehand, or null.
    bool LoadObjectFile(const uint8_t* bytes, uint64_t size, LoadedScene& scene,
                        vi::codec::Y3DPreparedFile* decoded = nullptr);
    // A file the object-file reader declined, as one object of the model the engine's model loader makes.
    void LoadSingleModel(const char* path, LoadedScene& scene);
    void ReadModelChunks(LoadedScene& scene);

    void InitMembers();
    void ResetViewState();
    void ReleaseDisplayResources();
    void ReleaseObjects();
    void ReleaseLights();
    void ReleaseBackgroundTextures();
    void UpdateCursor();
    void SetCursorId(uint32_t id);
    void UpdateBackBufferSize();
    void HandleKey(UINT key, bool system, bool altInMessage = false);
    void DragNavigate(UINT flags, int x, int y);
    void Apply(vi::viewer::ViewUpdate update);
    bool PickAt(POINT screen, bool skipTransparent, vi::viewer::Vec3f* hit);
    bool ClientSize(int* width, int* height) const;

    CString m_strSavedTitle;
    HCURSOR m_cursors[16] = {};
    vi::viewer::BackgroundRecord m_background;
    std::vector<ZTX::Texture_*> m_backgroundTextures;
    std::vector<ZTX::Object_*> m_objects;
    std::vector<ZTX::Light_*> m_lights;
    ZTX::RenderParamsStruct_TYP m_params{};
    float m_lightFactor = 0.81f;
    ZTX::ViewDescStruct_TYP m_viewDesc{};
    std::vector<vi::viewer::Viewpoint> m_viewpoints;
    std::vector<std::string> m_viewpointNames;
    int32_t m_pendingViewpoint = -1;
    RECT m_clipBox{};
    unsigned long m_optionWord = 0;
    DWORD m_lastRotationTick = 0;
    DWORD m_lastWalkTick = 0;
    uint32_t m_lightMask = 0;
    uint32_t m_standardLightCount = 0;
    float m_autoRotationSpeed = 0;
    float m_pickDistance = 0;
    bool m_pickHit = false;
    CPoint m_lastMouse{-1, -1};
    uint32_t m_cursorId = 812;
    bool m_shadowsOn = false;
    bool m_nightView = false;
    bool m_dragActive = false;
    bool m_walkMode = false;
    bool m_shadowComputationRunning = false;
    bool m_closeRequested = false;
    // The compiled help page written for HTML Help and the empty file that reserved its name; both go
    // when the window does.
    std::string m_helpFile, m_helpReservation;
    void DeleteHelpFiles();
};
