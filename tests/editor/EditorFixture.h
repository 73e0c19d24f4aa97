#pragma once
// The real plug-in with its editor built headless, on a resource folder of
// the test's choosing: the two Roboto fonts and a logo drawing (ours, one
// given as text, or none).

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "../plugin/PluginDriver.h"
#include "../presets/TestFolder.h"
#include "editor/ControlTags.h"
#include "igraphics/IGraphics.h"

namespace tamberly::test {

namespace fs = std::filesystem;
using iplug::igraphics::IColor;
using iplug::igraphics::IControl;
using iplug::igraphics::IGraphics;
using iplug::igraphics::IRECT;

inline const fs::path kRobotoFolder = "/usr/share/fonts/truetype/roboto/unhinted";

// The folder LoadFont and LoadSVG look in, for the life of this object; res
// is a fresh folder whose owner removes it.
class ResourceFolder {
public:
    enum class Logo { Ours, None, Given };

    ResourceFolder(const fs::path& res, Logo logo, const std::string& svg)
        : previous(iplug::igraphics::GetResourceDirectory()) {
        fs::create_directories(res);
        fs::copy_file(kRobotoFolder / "RobotoTTF" / "Roboto-Regular.ttf", res / "Roboto-Regular.ttf");
        fs::copy_file(kRobotoFolder / "RobotoCondensed-Bold.ttf", res / "RobotoCondensed-Bold.ttf");
        if (logo == Logo::Ours)
            fs::copy_file(fs::path(TAMBERLY_SOURCE_DIR) / "resources" / "tamberly-lockup.svg",
                          res / "tamberly-lockup.svg");
        else if (logo == Logo::Given)
            writeAll(res / "tamberly-lockup.svg", svg);
        iplug::igraphics::SetResourceDirectory(res.string());
    }
    ~ResourceFolder() { iplug::igraphics::SetResourceDirectory(previous); }
    ResourceFolder(const ResourceFolder&) = delete;

private:
    std::string previous;
};

// A plug-in (on its own per-user folder) whose editor is open headless.
struct EditorFixture {
    explicit EditorFixture(ResourceFolder::Logo logo = ResourceFolder::Logo::Ours, const std::string& svg = "")
        : resources(folder.root() / "resources", logo, svg) {
        d.initialize(&d.host);
        d.controller()->setComponentHandler(&handler);
        open();
    }
    ~EditorFixture() {
        d.plug->CloseWindow();
        d.controller()->setComponentHandler(nullptr);
    }
    void open() { ui = static_cast<IGraphics*>(d.plug->OpenWindow(nullptr, nullptr)); }
    void close() {
        d.plug->CloseWindow();
        ui = nullptr;
    }

    template <class C>
    C* control(int tag) const {
        return dynamic_cast<C*>(ui->GetControlWithTag(tag));
    }
    // Polls every control as a redraw tick does, then draws the whole canvas.
    void draw() {
        IRECT dirty;
        ui->IsDirty(dirty);
        ui->Draw(ui->GetBounds());
    }
    // The pixel at canvas point (x, y) of the drawn editor.
    IColor pixel(float x, float y) const {
        const float k = ui->GetTotalScale();
        return ui->GetPixel(static_cast<int>(x * k), static_cast<int>(y * k));
    }
    void setParameter(int index, double normalized) {
        d.controller()->setParamNormalized(static_cast<Steinberg::Vst::ParamID>(index), normalized);
    }

    TestFolder folder;
    ResourceFolder resources;
    RecordingHandler handler;
    PluginDriver d;
    IGraphics* ui = nullptr;
};

} // namespace tamberly::test
