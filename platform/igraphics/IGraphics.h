#pragma once
// The graphics context of one open editor: the design canvas with its draw
// scale, the list of controls (attach order is draw order), mouse and key
// dispatch, popup menus and the text entry drawn over the editor, fonts, SVG
// and every drawing operation, rendered with cairo into an image that the
// platform window (or a headless caller) shows.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "igraphics/IControl.h"
#include "igraphics/IGraphicsStructs.h"
#include "igraphics/IPopupMenu.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo_font_face cairo_font_face_t;

namespace iplug::igraphics {

class IGEditorDelegate;

// Keys the toolkit itself handles (text entry and menus); 0 for a character.
enum EVirtualKey {
    kVK_NONE = 0,
    kVK_BACK,
    kVK_TAB,
    kVK_RETURN,
    kVK_ESCAPE,
    kVK_LEFT,
    kVK_RIGHT,
    kVK_UP,
    kVK_DOWN,
    kVK_HOME,
    kVK_END,
    kVK_DELETE
};

struct IKeyPress {
    std::string utf8; // the typed text, empty for a control key
    int vk = kVK_NONE;
    IMouseMod mod;
};

// What a platform window provides to the context it shows.
class IPlatformWindow {
public:
    virtual ~IPlatformWindow() = default;
    // The context's pixel size changed.
    virtual void OnContextResized(int widthPx, int heightPx) = 0;
    // The backing image changed within this pixel rectangle.
    virtual void Present(int x, int y, int w, int h) = 0;
    virtual void SetCursor(ECursor cursor) = 0;
    virtual void OpenURL(const char* url) = 0;
    // A text entry opened: keyboard focus is wanted; it closed: focus goes
    // back to the host.
    virtual void WantKeyboardFocus() = 0;
    virtual void ReleaseKeyboardFocus() = 0;
};

// The folder (the bundle's Contents/Resources) where LoadFont and LoadSVG
// look up bare file names. By default it is found from the loaded module.
void SetResourceDirectory(const std::string& dir);
std::string GetResourceDirectory();

class IGraphics {
public:
    IGraphics(IGEditorDelegate& dlg, int w, int h, int fps = 60, float scale = 1.f);
    IGraphics(const IGraphics&) = delete;
    IGraphics& operator=(const IGraphics&) = delete;
    virtual ~IGraphics();

    // ---- canvas and scale
    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    IRECT GetBounds() const { return IRECT(0.f, 0.f, static_cast<float>(mWidth), static_cast<float>(mHeight)); }
    int FPS() const { return mFPS; }
    float GetDrawScale() const { return mDrawScale; }
    float GetPlatformWindowScale() const { return mPlatformScale; }
    void SetPlatformWindowScale(float s);
    float GetTotalScale() const { return mDrawScale * mPlatformScale; }
    // Window size in pixels: canvas x draw scale x platform scale, rounded.
    int WindowWidth() const;
    int WindowHeight() const;
    IGEditorDelegate* GetDelegate() const { return mDelegate; }

    // The canvas takes (w, h); scale is clamped to 0.5..4. With
    // needsPlatformResize the delegate's ConstrainEditorResize(w, h) is
    // consulted (its answer ignored) and EditorResize asks the host for the
    // new window size.
    void Resize(int w, int h, float scale, bool needsPlatformResize = true);
    void SetLayoutOnResize(bool layout) { mLayoutOnResize = layout; }
    bool GetLayoutOnResize() const { return mLayoutOnResize; }

    // ---- controls
    IControl* AttachControl(IControl* control, int tag = kNoTag, const char* group = "");
    // A solid background kept as the first control of the list (a second
    // call replaces it).
    void AttachPanelBackground(const IPattern& pattern);
    IControl* GetBackgroundControl() const { return mBackground; }
    int NControls() const { return static_cast<int>(mControls.size()); }
    IControl* GetControl(int idx) const;
    IControl* GetControlWithTag(int tag) const;
    int GetControlIdx(const IControl* control) const;
    void RemoveControl(IControl* control);
    void RemoveControlWithTag(int tag);
    void RemoveAllControls();
    void SetAllControlsDirty();
    void SetAllControlsClean();
    void ForControlWithParam(int paramIdx, const std::function<void(IControl&)>& func);
    void ForAllControls(const std::function<void(IControl&)>& func);
    void EnableMouseOver(bool enable) { mMouseOverEnabled = enable; }
    bool MouseOverEnabled() const { return mMouseOverEnabled; }
    IControl* GetMouseOverControl() const { return mMouseOver; }
    IControl* GetCapturedControl() const { return mCapture; }

    // ---- resources
    // Registers a font under name; file is a path or a name in the resource
    // folder. False (and the fallback font stays) when it cannot be loaded.
    bool LoadFont(const char* name, const char* file);
    bool HasFont(const char* name) const { return name && mFonts.count(name) > 0; }
    ISVG LoadSVG(const char* file, const char* units = "px", float dpi = 72.f);

    // ---- drawing, in canvas units
    void FillRect(const IColor& c, const IRECT& r, const IBlend* blend = nullptr);
    void DrawRect(const IColor& c, const IRECT& r, const IBlend* blend = nullptr, float thickness = 1.f);
    void FillRoundRect(const IColor& c, const IRECT& r, float cornerRadius = 5.f, const IBlend* blend = nullptr);
    void DrawRoundRect(const IColor& c, const IRECT& r, float cornerRadius = 5.f, const IBlend* blend = nullptr,
                       float thickness = 1.f);
    void FillCircle(const IColor& c, float cx, float cy, float r, const IBlend* blend = nullptr);
    void DrawCircle(const IColor& c, float cx, float cy, float r, const IBlend* blend = nullptr, float thickness = 1.f);
    void FillEllipse(const IColor& c, const IRECT& r, const IBlend* blend = nullptr);
    void DrawEllipse(const IColor& c, const IRECT& r, const IBlend* blend = nullptr, float thickness = 1.f);
    // Angles in degrees, clockwise from 12 o'clock.
    void DrawArc(const IColor& c, float cx, float cy, float r, float a1, float a2, const IBlend* blend = nullptr,
                 float thickness = 1.f);
    void DrawLine(const IColor& c, float x1, float y1, float x2, float y2, const IBlend* blend = nullptr,
                  float thickness = 1.f);
    void FillTriangle(const IColor& c, float x1, float y1, float x2, float y2, float x3, float y3,
                      const IBlend* blend = nullptr);
    void DrawTriangle(const IColor& c, float x1, float y1, float x2, float y2, float x3, float y3,
                      const IBlend* blend = nullptr, float thickness = 1.f);
    void FillConvexPolygon(const IColor& c, const float* x, const float* y, int n, const IBlend* blend = nullptr);
    void DrawConvexPolygon(const IColor& c, const float* x, const float* y, int n, const IBlend* blend = nullptr,
                           float thickness = 1.f);
    // Text aligned in bounds as the style says, cut at the bounds' sides.
    void DrawText(const IText& text, const char* str, const IRECT& bounds, const IBlend* blend = nullptr);
    // Width of str in canvas units; bounds becomes the box DrawText would use.
    float MeasureText(const IText& text, const char* str, IRECT& bounds) const;
    float MeasureText(const IText& text, const char* str) const;
    void DrawSVG(const ISVG& svg, const IRECT& bounds, const IBlend* blend = nullptr);
    // Limits drawing to r until the matching PopClip (or the control's Draw ends).
    void PushClip(const IRECT& r);
    void PopClip();

    // ---- popup menus and text entry, drawn over the editor
    // Shows menu below (or above) the anchor; the choice, or a null menu on
    // dismissal, reaches control.OnPopupMenuSelection later.
    void CreatePopupMenu(IControl& control, IPopupMenu& menu, const IRECT& anchor, int valIdx = 0);
    void CreatePopupMenu(IControl& control, IPopupMenu& menu, float x, float y, int valIdx = 0);
    bool IsPopupMenuOpen() const { return !mMenuLevels.empty(); }
    IPopupMenu* GetOpenPopupMenu() const;
    // The rectangle of an open menu level (0 = root) in canvas units.
    IRECT GetPopupMenuRect(int level = 0) const;
    // Chooses item index of the open menu level (0 = root, 1 = its open
    // submenu, ...); an item with a submenu opens it. False when not choosable.
    bool ChoosePopupMenuItem(int index, int level = 0);
    void DismissPopupMenu();

    // One text entry at a time; a second request while one is open is ignored.
    void CreateTextEntry(IControl& control, const IText& text, const IRECT& bounds, const char* str = "",
                         int valIdx = 0);
    bool IsTextEntryOpen() const { return mEntry != nullptr; }
    IControl* GetTextEntryControl() const;
    std::string GetTextEntryString() const;
    IRECT GetTextEntryRect() const;
    // Types text at the caret (replacing a selection) within the length limit.
    void TypeText(const char* utf8);
    // Inserts text at the caret (replacing a selection) as a paste into the
    // platform's text field does: every character is kept, tabs and line
    // breaks included, within the length limit.
    void PasteText(const char* utf8);
    void CommitTextEntry();
    void CancelTextEntry();

    // ---- keys, URL, cursor
    // True when the toolkit used the key (open text entry or menu).
    bool OnKeyDown(const IKeyPress& key);
    bool OpenURL(const char* url, const char* windowTitle = nullptr, const char* confirmMsg = nullptr,
                 const char* errMsgOnFailure = nullptr);
    const std::vector<std::string>& GetOpenedURLs() const { return mOpenedURLs; }
    ECursor SetMouseCursor(ECursor cursor);
    ECursor GetMouseCursor() const { return mCursor; }

    // ---- mouse events from the platform, canvas units
    void OnMouseDown(float x, float y, const IMouseMod& mod);
    void OnMouseUp(float x, float y, const IMouseMod& mod);
    // Pointer movement: a drag while a control holds the mouse, else mouse-over.
    void OnMouseMove(float x, float y, const IMouseMod& mod);
    void OnMouseDblClick(float x, float y, const IMouseMod& mod);
    void OnMouseWheel(float x, float y, const IMouseMod& mod, float d);
    // The pointer left the editor.
    void OnMouseOut();
    // The topmost control that takes the mouse at (x, y), or null.
    IControl* GetMouseControl(float x, float y) const;

    // ---- redraw
    // Asks every control (and the overlays) whether it is dirty; rect becomes
    // the union of what needs drawing.
    bool IsDirty(IRECT& rect);
    // Draws everything within rect into the backing image.
    void Draw(const IRECT& rect);
    // One redraw tick: poll, draw, present. True when something was drawn.
    bool OnTimerTick();
    // Draws the whole canvas and writes the backing image as PNG.
    bool WritePNG(const char* path);
    // The backing image, premultiplied ARGB32 rows.
    cairo_surface_t* GetSurface() const { return mSurface; }
    int SurfaceWidth() const { return mSurfaceW; }
    int SurfaceHeight() const { return mSurfaceH; }
    // Straight (un-premultiplied) colour of one backing pixel.
    IColor GetPixel(int px, int py) const;

    void SetPlatformWindow(std::unique_ptr<IPlatformWindow> window);
    IPlatformWindow* GetPlatformWindow() const { return mWindow.get(); }

private:
    struct MenuLevel;
    struct TextEntry;
    struct PopupState;

    void AllocateSurface();
    void MarkOverlayDirty(const IRECT& r) { mExtraDirty = mExtraDirty.Union(r); }
    void ReleaseRemoved();
    void EndGestures();
    void UpdateMouseOver(float x, float y, const IMouseMod& mod);
    void DispatchMouseDown(float x, float y, const IMouseMod& mod);
    void DispatchDblClick(float x, float y, const IMouseMod& mod);
    void ForgetControl(IControl* c);
    void CloseOverlaysOf(IControl* c);
    cairo_font_face_t* FontFaceFor(const IText& text) const;
    void PrepareText(cairo_t* cr, const IText& text) const;
    void SetSource(const IColor& c, const IBlend* blend);
    void Stroke(float thickness);
    void EllipsePath(const IRECT& r);

    // popup menus
    IRECT MenuItemRect(const MenuLevel& lvl, int idx) const;
    int MenuItemAt(const MenuLevel& lvl, float x, float y) const;
    bool ScrollMenu(float x, float y, float d);
    void KeepMenuItemVisible(MenuLevel& lvl, int idx);
    void OpenMenuLevel(IPopupMenu& menu, const IRECT& anchor, bool beside);
    void OpenSubmenu(int level, int idx);
    void CloseMenuLevelsAbove(int level);
    void FinishPopup(IPopupMenu* chosen);
    bool OnMenuMouseDown(float x, float y);
    void OnMenuMouseMove(float x, float y);
    bool OnMenuKey(const IKeyPress& key);
    void DrawMenus();
    // text entry
    void FinishTextEntry(bool commit);
    void InsertEntryText(const char* utf8, bool dropControls);
    bool OnEntryKey(const IKeyPress& key);
    void OnEntryMouseDown(float x, float y);
    size_t EntryCaretAt(float x) const;
    float EntryTextOffset() const;
    void DrawTextEntry();

    IGEditorDelegate* mDelegate;
    int mWidth, mHeight, mFPS;
    float mDrawScale = 1.f;
    float mPlatformScale = 1.f;
    bool mLayoutOnResize = false;
    bool mMouseOverEnabled = false;

    IControl* mBackground = nullptr; // owned by mControls, at index 0
    std::vector<std::unique_ptr<IControl>> mControls;
    std::vector<std::unique_ptr<IControl>> mRemoved; // freed once no callback runs
    int mDispatchDepth = 0;

    IControl* mCapture = nullptr;
    IControl* mMouseOver = nullptr;
    std::vector<int> mGestureParams; // parameters whose host gesture a click began
    // Begins a host gesture on every parameter bound to c and captures the mouse for it.
    void BeginGesturesAndCapture(IControl* c);
    float mLastPx = 0.f, mLastPy = 0.f; // last pointer position in pixels

    std::map<std::string, cairo_font_face_t*> mFonts;
    mutable cairo_t* mMeasureCr = nullptr;

    std::vector<MenuLevel> mMenuLevels;
    std::unique_ptr<PopupState> mPopup;
    std::unique_ptr<TextEntry> mEntry;
    IRECT mExtraDirty;

    std::vector<std::string> mOpenedURLs;
    ECursor mCursor = ECursor::ARROW;

    cairo_surface_t* mSurface = nullptr;
    cairo_t* mCr = nullptr; // valid while drawing
    int mSurfaceW = 0, mSurfaceH = 0;

    std::unique_ptr<IPlatformWindow> mWindow;
};

// The context a make-graphics function returns.
IGraphics* MakeGraphics(IGEditorDelegate& dlg, int w, int h, int fps = 60, float scale = 1.f);

} // namespace iplug::igraphics
