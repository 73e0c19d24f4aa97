// The cairo back end: the backing image, fonts through FreeType, SVG through
// librsvg, and the drawing operations in canvas units.

#include <cairo-ft.h>
#include <cairo.h>
#include <dlfcn.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <mutex>

#include "igraphics/IGEditorDelegate.h"
#include "igraphics/IGraphics.h"
#include "igraphics/IGraphicsDefaults.h"
#include "igraphics/IGraphicsOverlay.h"

namespace iplug::igraphics {

struct ISVG::Document {
    RsvgHandle* handle = nullptr;
    ~Document() {
        if (handle)
            g_object_unref(handle);
    }
};

namespace {

std::mutex gResourceMutex;
std::string gResourceDir;

std::string ModuleResourceDir() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&ModuleResourceDir), &info) || !info.dli_fname)
        return {};
    // <bundle>/Contents/x86_64-linux/<module>.so -> <bundle>/Contents/Resources
    std::error_code ec;
    const std::filesystem::path so = std::filesystem::absolute(info.dli_fname, ec);
    return (so.parent_path().parent_path() / "Resources").string();
}

std::string ResolveResource(const char* file) {
    if (!file || !*file)
        return {};
    std::error_code ec;
    std::filesystem::path p(file);
    if (p.is_absolute())
        return std::filesystem::is_regular_file(p, ec) ? p.string() : std::string();
    const std::filesystem::path inRes = std::filesystem::path(GetResourceDirectory()) / p;
    if (std::filesystem::is_regular_file(inRes, ec))
        return inRes.string();
    return {};
}

// One FreeType library and one cairo face per font file for the process
// (main thread only); faces are never released.
cairo_font_face_t* FaceForFile(const std::string& path) {
    static FT_Library library = nullptr;
    static std::map<std::string, cairo_font_face_t*> cache;
    if (auto it = cache.find(path); it != cache.end())
        return it->second;
    if (!library && FT_Init_FreeType(&library) != 0)
        return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(library, path.c_str(), 0, &face) != 0)
        return nullptr;
    cairo_font_face_t* cf = cairo_ft_font_face_create_for_ft_face(face, 0);
    static const cairo_user_data_key_t key{};
    if (cairo_font_face_set_user_data(cf, &key, face, [](void* f) { FT_Done_Face(static_cast<FT_Face>(f)); }) !=
        CAIRO_STATUS_SUCCESS) {
        cairo_font_face_destroy(cf);
        FT_Done_Face(face);
        return nullptr;
    }
    cache[path] = cf;
    return cf;
}

// librsvg registers its object types with GLib once per process and aborts
// if a fresh copy registers them again. A host that unloads the bundle and
// loads it anew would load a fresh librsvg; pinning the first copy keeps it,
// and its registration, for the life of the process.
void KeepSvgLibraryLoaded() {
    static std::once_flag once;
    std::call_once(once, [] {
        Dl_info info{};
        if (dladdr(reinterpret_cast<void*>(&rsvg_handle_new_from_file), &info) && info.dli_fname)
            dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    });
}

cairo_font_face_t* FallbackFace() {
    static cairo_font_face_t* face =
        cairo_toy_font_face_create(defaults::kFallbackFontFamily, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    return face;
}

double Rad(float degreesFromTop) { return (degreesFromTop - 90.0) * M_PI / 180.0; }

} // namespace

void SetResourceDirectory(const std::string& dir) {
    std::lock_guard<std::mutex> lock(gResourceMutex);
    gResourceDir = dir;
}

std::string GetResourceDirectory() {
    std::lock_guard<std::mutex> lock(gResourceMutex);
    if (gResourceDir.empty())
        gResourceDir = ModuleResourceDir();
    return gResourceDir;
}

IGraphics::~IGraphics() {
    mWindow.reset();
    mEntry.reset();
    mPopup.reset();
    mMenuLevels.clear();
    mControls.clear();
    mRemoved.clear();
    mBackground = nullptr;
    for (auto& [name, face] : mFonts) cairo_font_face_destroy(face);
    if (mMeasureCr)
        cairo_destroy(mMeasureCr);
    if (mSurface)
        cairo_surface_destroy(mSurface);
}

void IGraphics::AllocateSurface() {
    const int w = std::max(1, WindowWidth()), h = std::max(1, WindowHeight());
    if (mSurface && w == mSurfaceW && h == mSurfaceH)
        return;
    if (mSurface)
        cairo_surface_destroy(mSurface);
    mSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    mSurfaceW = w;
    mSurfaceH = h;
    mExtraDirty = GetBounds();
    if (mWindow)
        mWindow->OnContextResized(w, h);
}

IColor IGraphics::GetPixel(int px, int py) const {
    if (!mSurface || px < 0 || py < 0 || px >= mSurfaceW || py >= mSurfaceH)
        return COLOR_TRANSPARENT;
    cairo_surface_flush(mSurface);
    const unsigned char* data = cairo_image_surface_get_data(mSurface);
    const int stride = cairo_image_surface_get_stride(mSurface);
    const uint32_t v = *reinterpret_cast<const uint32_t*>(data + py * stride + px * 4);
    const int a = static_cast<int>(v >> 24);
    auto un = [a](uint32_t c) { return a == 0 ? 0 : static_cast<int>(std::lround(c * 255.0 / a)); };
    return IColor(a, un((v >> 16) & 0xFF), un((v >> 8) & 0xFF), un(v & 0xFF));
}

// ---------------------------------------------------------------- redraw

void IGraphics::Draw(const IRECT& region) {
    if (!mSurface)
        return;
    const float s = GetTotalScale();
    // Whole pixels, so that neighbouring redraws leave no seams.
    const double x0 = std::floor(region.L * s), y0 = std::floor(region.T * s);
    const double x1 = std::ceil(region.R * s), y1 = std::ceil(region.B * s);
    const IRECT clip(static_cast<float>(x0 / s), static_cast<float>(y0 / s), static_cast<float>(x1 / s),
                     static_cast<float>(y1 / s));
    cairo_t* cr = cairo_create(mSurface);
    cairo_scale(cr, s, s);
    cairo_rectangle(cr, clip.L, clip.T, clip.W(), clip.H());
    cairo_clip(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    mCr = cr;
    {
        struct Depth {
            int& d;
            explicit Depth(int& x) : d(x) { ++d; }
            ~Depth() { --d; }
        } depth(mDispatchDepth);
        for (size_t i = 0; i < mControls.size(); ++i) {
            IControl* c = mControls[i].get();
            if (c->IsHidden() || !c->GetRECT().GetPadded(2.f).Intersects(clip))
                continue;
            cairo_save(cr);
            c->Draw(*this);
            cairo_restore(cr);
        }
        DrawTextEntry();
        DrawMenus();
    }
    mCr = nullptr;
    cairo_destroy(cr);
    cairo_surface_flush(mSurface);
    mExtraDirty = IRECT();
    SetAllControlsClean();
    ReleaseRemoved();
}

bool IGraphics::WritePNG(const char* path) {
    IRECT r;
    IsDirty(r); // lets every control prepare as on a redraw tick
    Draw(GetBounds());
    return path && cairo_surface_write_to_png(mSurface, path) == CAIRO_STATUS_SUCCESS;
}

// ---------------------------------------------------------------- resources

bool IGraphics::LoadFont(const char* name, const char* file) {
    if (!name || !*name)
        return false;
    const std::string path = ResolveResource(file);
    if (path.empty())
        return false;
    cairo_font_face_t* face = FaceForFile(path);
    if (!face)
        return false;
    auto it = mFonts.find(name);
    if (it != mFonts.end())
        cairo_font_face_destroy(it->second);
    mFonts[name] = cairo_font_face_reference(face);
    return true;
}

ISVG IGraphics::LoadSVG(const char* file, const char* units, float dpi) {
    const std::string path = ResolveResource(file);
    if (path.empty())
        return {};
    KeepSvgLibraryLoaded();
    GError* err = nullptr;
    RsvgHandle* h = rsvg_handle_new_from_file(path.c_str(), &err);
    if (!h) {
        if (err)
            g_error_free(err);
        return {};
    }
    rsvg_handle_set_dpi(h, dpi > 0.f ? dpi : 72.f);
    auto doc = std::make_shared<ISVG::Document>();
    doc->handle = h;
    gdouble w = 0, hh = 0;
    if (!rsvg_handle_get_intrinsic_size_in_pixels(h, &w, &hh) || w <= 0 || hh <= 0) {
        gboolean hasW, hasH, hasVB;
        RsvgLength lw, lh;
        RsvgRectangle vb;
        rsvg_handle_get_intrinsic_dimensions(h, &hasW, &lw, &hasH, &lh, &hasVB, &vb);
        if (!hasVB || vb.width <= 0 || vb.height <= 0)
            return {};
        w = vb.width;
        hh = vb.height;
    }
    return ISVG(std::move(doc), static_cast<float>(w), static_cast<float>(hh));
}

cairo_font_face_t* IGraphics::FontFaceFor(const IText& text) const {
    auto it = mFonts.find(text.mFont);
    return it != mFonts.end() ? it->second : FallbackFace();
}

void IGraphics::PrepareText(cairo_t* cr, const IText& text) const {
    cairo_set_font_face(cr, FontFaceFor(text));
    cairo_set_font_size(cr, std::max(0.01f, text.mSize));
    // Unhinted outlines and linear advances: measured widths hold at every scale.
    cairo_font_options_t* opts = cairo_font_options_create();
    cairo_font_options_set_hint_style(opts, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(opts, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(opts, CAIRO_ANTIALIAS_GRAY);
    cairo_set_font_options(cr, opts);
    cairo_font_options_destroy(opts);
}

float IGraphics::MeasureText(const IText& text, const char* str) const {
    IRECT r;
    return MeasureText(text, str, r);
}

float IGraphics::MeasureText(const IText& text, const char* str, IRECT& bounds) const {
    if (!mMeasureCr) {
        static cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
        mMeasureCr = cairo_create(scratch);
    }
    PrepareText(mMeasureCr, text);
    cairo_text_extents_t te{};
    cairo_font_extents_t fe{};
    if (str && *str)
        cairo_text_extents(mMeasureCr, str, &te);
    cairo_font_extents(mMeasureCr, &fe);
    const float w = static_cast<float>(te.x_advance);
    const float h = static_cast<float>(fe.ascent + fe.descent);
    float x = bounds.L;
    if (text.mAlign == EAlign::Center)
        x = bounds.MW() - 0.5f * w;
    else if (text.mAlign == EAlign::Far)
        x = bounds.R - w;
    float y = bounds.T;
    if (text.mVAlign == EVAlign::Middle)
        y = bounds.MH() - 0.5f * h;
    else if (text.mVAlign == EVAlign::Bottom)
        y = bounds.B - h;
    bounds = IRECT(x, y, x + w, y + h);
    return w;
}

// ---------------------------------------------------------------- drawing

void IGraphics::SetSource(const IColor& c, const IBlend* blend) {
    const double w = blend ? std::clamp(blend->weight, 0.f, 1.f) : 1.0;
    cairo_set_source_rgba(mCr, c.R / 255.0, c.G / 255.0, c.B / 255.0, c.A / 255.0 * w);
    cairo_operator_t op = CAIRO_OPERATOR_OVER;
    if (blend && blend->method == EBlend::Clobber)
        op = CAIRO_OPERATOR_SOURCE;
    else if (blend && blend->method == EBlend::Add)
        op = CAIRO_OPERATOR_ADD;
    cairo_set_operator(mCr, op);
}

void IGraphics::Stroke(float thickness) {
    cairo_set_line_width(mCr, std::max(0.f, thickness));
    cairo_stroke(mCr);
    cairo_set_operator(mCr, CAIRO_OPERATOR_OVER);
}

void IGraphics::FillRect(const IColor& c, const IRECT& r, const IBlend* blend) {
    if (!mCr || r.W() <= 0.f || r.H() <= 0.f)
        return;
    SetSource(c, blend);
    cairo_rectangle(mCr, r.L, r.T, r.W(), r.H());
    cairo_fill(mCr);
    cairo_set_operator(mCr, CAIRO_OPERATOR_OVER);
}

void IGraphics::DrawRect(const IColor& c, const IRECT& r, const IBlend* blend, float thickness) {
    if (!mCr)
        return;
    SetSource(c, blend);
    // The line runs inside the rectangle, so a 1-unit frame covers its edge pixels.
    const float h = 0.5f * thickness;
    cairo_rectangle(mCr, r.L + h, r.T + h, std::max(0.f, r.W() - thickness), std::max(0.f, r.H() - thickness));
    Stroke(thickness);
}

static void RoundRectPath(cairo_t* cr, const IRECT& r, float radius) {
    const float rad = std::clamp(radius, 0.f, 0.5f * std::min(r.W(), r.H()));
    if (rad <= 0.f) {
        cairo_rectangle(cr, r.L, r.T, r.W(), r.H());
        return;
    }
    cairo_new_sub_path(cr);
    cairo_arc(cr, r.R - rad, r.T + rad, rad, -M_PI / 2, 0);
    cairo_arc(cr, r.R - rad, r.B - rad, rad, 0, M_PI / 2);
    cairo_arc(cr, r.L + rad, r.B - rad, rad, M_PI / 2, M_PI);
    cairo_arc(cr, r.L + rad, r.T + rad, rad, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void IGraphics::FillRoundRect(const IColor& c, const IRECT& r, float cornerRadius, const IBlend* blend) {
    if (!mCr || r.W() <= 0.f || r.H() <= 0.f)
        return;
    SetSource(c, blend);
    RoundRectPath(mCr, r, cornerRadius);
    cairo_fill(mCr);
    cairo_set_operator(mCr, CAIRO_OPERATOR_OVER);
}

void IGraphics::DrawRoundRect(const IColor& c, const IRECT& r, float cornerRadius, const IBlend* blend,
                              float thickness) {
    if (!mCr || r.W() <= 0.f || r.H() <= 0.f)
        return;
    SetSource(c, blend);
    const float h = 0.5f * thickness;
    RoundRectPath(mCr, r.GetPadded(-h), std::max(0.f, cornerRadius - h));
    Stroke(thickness);
}

void IGraphics::FillCircle(const IColor& c, float cx, float cy, float r, const IBlend* blend) {
    if (!mCr || r <= 0.f)
        return;
    SetSource(c, blend);
    cairo_new_sub_path(mCr);
    cairo_arc(mCr, cx, cy, r, 0, 2 * M_PI);
    cairo_fill(mCr);
    cairo_set_operator(mCr, CAIRO_OPERATOR_OVER);
}

void IGraphics::DrawCircle(const IColor& c, float cx, float cy, float r, const IBlend* blend, float thickness) {
    if (!mCr || r <= 0.f)
        return;
    SetSource(c, blend);
    cairo_new_sub_path(mCr);
    cairo_arc(mCr, cx, cy, r, 0, 2 * M_PI);
    Stroke(thickness);
}

// The ellipse inscribed in r as the current path.
void IGraphics::EllipsePath(const IRECT& r) {
    cairo_save(mCr);
    cairo_translate(mCr, r.MW(), r.MH());
    cairo_scale(mCr, 0.5 * r.W(), 0.5 * r.H());
    cairo_new_sub_path(mCr);
    cairo_arc(mCr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(mCr);
}

void IGraphics::FillEllipse(const IColor& c, const IRECT& r, const IBlend* blend) {
    if (!mCr || r.W() <= 0.f || r.H() <= 0.f)
        return;
    SetSource(c, blend);
    EllipsePath(r);
    cairo_fill(mCr);
    cairo_set_operator(mCr, CAIRO_OPERATOR_OVER);
}

void IGraphics::DrawEllipse(const IColor& c, const IRECT& r, const IBlend* blend, float thickness) {
    if (!mCr || r.W() <= 0.f || r.H() <= 0.f)
        return;
    SetSource(c, blend);
    EllipsePath(r);
    Stroke(thickness);
}

void IGraphics::DrawArc(const IColor& c, float cx, float cy, float r, float a1, float a2, const IBlend* blend,
                        float thickness) {
    if (!mCr || r <= 0.f || a1 == a2)
        return;
    if (a2 < a1)
        std::swap(a1, a2);
    SetSource(c, blend);
    cairo_new_sub_path(mCr);
    cairo_arc(mCr, cx, cy, r, Rad(a1), Rad(a2));
    cairo_set_line_cap(mCr, CAIRO_LINE_CAP_BUTT);
    Stroke(thickness);
}

void IGraphics::DrawLine(const IColor& c, float x1, float y1, float x2, float y2, const IBlend* blend,
                         float thickness) {
    if (!mCr)
        return;
    SetSource(c, blend);
    cairo_move_to(mCr, x1, y1);
    cairo_line_to(mCr, x2, y2);
    cairo_set_line_cap(mCr, CAIRO_LINE_CAP_BUTT);
    Stroke(thickness);
}

void IGraphics::FillTriangle(const IColor& c, float x1, float y1, float x2, float y2, float x3, float y3,
                             const IBlend* blend) {
    const float x[3] = {x1, x2, x3}, y[3] = {y1, y2, y3};
    FillConvexPolygon(c, x, y, 3, blend);
}

void IGraphics::DrawTriangle(const IColor& c, float x1, float y1, float x2, float y2, float x3, float y3,
                             const IBlend* blend, float thickness) {
    const float x[3] = {x1, x2, x3}, y[3] = {y1, y2, y3};
    DrawConvexPolygon(c, x, y, 3, blend, thickness);
}

void IGraphics::FillConvexPolygon(const IColor& c, const float* x, const float* y, int n, const IBlend* blend) {
    if (!mCr || !x || !y || n < 3)
        return;
    SetSource(c, blend);
    cairo_move_to(mCr, x[0], y[0]);
    for (int i = 1; i < n; ++i) cairo_line_to(mCr, x[i], y[i]);
    cairo_close_path(mCr);
    cairo_fill(mCr);
    cairo_set_operator(mCr, CAIRO_OPERATOR_OVER);
}

void IGraphics::DrawConvexPolygon(const IColor& c, const float* x, const float* y, int n, const IBlend* blend,
                                  float thickness) {
    if (!mCr || !x || !y || n < 2)
        return;
    SetSource(c, blend);
    cairo_move_to(mCr, x[0], y[0]);
    for (int i = 1; i < n; ++i) cairo_line_to(mCr, x[i], y[i]);
    cairo_close_path(mCr);
    Stroke(thickness);
}

void IGraphics::DrawText(const IText& text, const char* str, const IRECT& bounds, const IBlend* blend) {
    if (!mCr || !str || !*str || text.mFGColor.A <= 0)
        return;
    cairo_save(mCr);
    IRECT box = bounds;
    MeasureText(text, str, box);
    cairo_font_extents_t fe{};
    PrepareText(mCr, text);
    cairo_font_extents(mCr, &fe);
    // Cut at the sides; above and below, the glyphs' ascent and descent may
    // reach past a tight box.
    cairo_rectangle(mCr, bounds.L, bounds.T - text.mSize, std::max(0.f, bounds.W()), bounds.H() + 2 * text.mSize);
    cairo_clip(mCr);
    if (text.mAngle != 0.f) {
        cairo_translate(mCr, bounds.MW(), bounds.MH());
        cairo_rotate(mCr, text.mAngle * M_PI / 180.0);
        cairo_translate(mCr, -bounds.MW(), -bounds.MH());
    }
    SetSource(text.mFGColor, blend);
    cairo_move_to(mCr, box.L, box.T + fe.ascent);
    cairo_show_text(mCr, str);
    cairo_restore(mCr);
}

void IGraphics::PushClip(const IRECT& r) {
    if (!mCr)
        return;
    cairo_save(mCr);
    cairo_rectangle(mCr, r.L, r.T, std::max(0.f, r.W()), std::max(0.f, r.H()));
    cairo_clip(mCr);
}

void IGraphics::PopClip() {
    if (mCr)
        cairo_restore(mCr);
}

void IGraphics::DrawSVG(const ISVG& svg, const IRECT& bounds, const IBlend* blend) {
    if (!mCr || !svg.IsValid() || bounds.W() <= 0.f || bounds.H() <= 0.f)
        return;
    RsvgRectangle viewport{bounds.L, bounds.T, bounds.W(), bounds.H()};
    cairo_save(mCr);
    if (blend && blend->weight < 1.f)
        cairo_push_group(mCr);
    rsvg_handle_render_document(svg.GetDocument()->handle, mCr, &viewport, nullptr);
    if (blend && blend->weight < 1.f) {
        cairo_pop_group_to_source(mCr);
        cairo_paint_with_alpha(mCr, std::clamp(blend->weight, 0.f, 1.f));
    }
    cairo_restore(mCr);
}

} // namespace iplug::igraphics
