#include "Args.h"
#include "Commands.h"
#include "HostError.h"
#include "MemoryStream.h"
#include "ParamValues.h"
#include "PlugFrame.h"
#include "Session.h"

#include "igraphics/IHeadlessEditor.h"
#include "vst3/view.h"

#include <cstdio>
#include <map>
#include <sstream>

namespace tamberly::host {

using namespace Steinberg;
using iplug::igraphics::IHeadlessEditor;

namespace {

// "X,Y" with optional modifiers after it: "40,60,right", "40,60,double,shift".
struct Point {
    float x = 0, y = 0;
    int32 flags = 0;
};

std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    std::stringstream ss(s);
    for (std::string part; std::getline(ss, part, sep);) parts.push_back(part);
    return parts;
}

Point parsePoint(const std::string& text, const std::string& option, bool allowModifiers) {
    auto parts = split(text, ',');
    double x = 0, y = 0;
    if (parts.size() < 2 || !parseNumber(parts[0], x) || !parseNumber(parts[1], y) ||
        (!allowModifiers && parts.size() != 2))
        throw UsageError("editor: " + option + " needs X,Y in canvas units, got '" + text + "'");
    Point p{static_cast<float>(x), static_cast<float>(y), 0};
    static const std::map<std::string, int32> kModifiers = {
        {"left", iplug::igraphics::kHeadlessLeft},       {"right", iplug::igraphics::kHeadlessRight},
        {"shift", iplug::igraphics::kHeadlessShift},     {"ctrl", iplug::igraphics::kHeadlessControl},
        {"control", iplug::igraphics::kHeadlessControl}, {"alt", iplug::igraphics::kHeadlessAlt},
        {"double", iplug::igraphics::kHeadlessDouble},
    };
    for (std::size_t i = 2; i < parts.size(); ++i) {
        auto it = kModifiers.find(parts[i]);
        if (it == kModifiers.end())
            throw UsageError("editor: unknown modifier '" + parts[i] + "' in " + option +
                             " (left, right, shift, ctrl, alt, double)");
        p.flags |= it->second;
    }
    return p;
}

// One --click, --move, --drag or --type, in command-line order.
struct EditorEvent {
    std::string key, value;
    Point from, to; // `to` only for a drag
};

// Every event checked before anything is loaded.
std::vector<EditorEvent> parseEvents(const ParsedArgs& args) {
    std::vector<EditorEvent> events;
    for (const auto& [key, value] : args.options) {
        EditorEvent e{key, value, {}, {}};
        if (key == "click")
            e.from = parsePoint(value, "--click", true);
        else if (key == "move")
            e.from = parsePoint(value, "--move", false);
        else if (key == "drag") {
            auto ends = split(value, ':');
            if (ends.size() != 2)
                throw UsageError("editor: --drag needs X1,Y1:X2,Y2, got '" + value + "'");
            e.from = parsePoint(ends[0], "--drag", false);
            e.to = parsePoint(ends[1], "--drag", true);
        } else if (key != "type")
            continue;
        events.push_back(e);
    }
    return events;
}

// What the host received from one editor event: each parameter it changed,
// with its last value, and how many values one gesture carried.
void reportEdits(const std::string& event, const ComponentHandler& handler, std::size_t from,
                 const PluginInstance& plugin) {
    struct Edit {
        double value = 0;
        int values = 0;
    };
    std::map<Vst::ParamID, Edit> edits;
    const auto& calls = handler.calls();
    for (std::size_t i = from; i < calls.size(); ++i)
        if (calls[i].kind == "perform") {
            edits[calls[i].id].value = calls[i].value;
            ++edits[calls[i].id].values;
        }
    if (edits.empty()) {
        std::printf("%s: no parameter changed\n", event.c_str());
        return;
    }
    const auto params = plugin.parameters();
    for (const auto& [id, edit] : edits) {
        std::string title = std::to_string(id), units;
        for (const auto& p : params)
            if (p.id == id) {
                title = p.title;
                units = p.units;
            }
        const std::string text = plugin.valueText(id, edit.value);
        std::printf("%s: %s = %s%s%s", event.c_str(), title.c_str(), text.c_str(), units.empty() ? "" : " ",
                    units.c_str());
        if (edit.values > 1)
            std::printf(" (%d values)", edit.values);
        std::printf("\n");
    }
}

// Lets the plug-in's timers and the editor's redraw poll catch up.
void settle(RunLoop& loop, IHeadlessEditor* editor) {
    for (int i = 0; i < 3; ++i) {
        loop.advance(20.0);
        editor->tick();
    }
}

} // namespace

int runEditor(const std::vector<std::string>& argv) {
    auto args = parseArgs(argv,
                          {{"png"},
                           {"scale"},
                           {"param", true, true},
                           {"click", true, true},
                           {"drag", true, true},
                           {"type", true, true},
                           {"move", true, true},
                           {"state-in"},
                           {"state-out"},
                           {"audio"},
                           {"bundle"}},
                          {}, {}, "editor");
    if (!args.has("png"))
        throw UsageError("editor: --png FILE is required");
    double scale = 1.0;
    if (args.has("scale") && (!parseNumber(args.get("scale"), scale) || scale < 0.5 || scale > 4.0))
        throw UsageError("editor: --scale must be a number from 0.5 to 4");
    const std::vector<EditorEvent> events = parseEvents(args);
    std::vector<char> stateIn;
    if (args.has("state-in"))
        stateIn = readBinaryFile(args.get("state-in"));
    Audio audio;
    if (args.has("audio")) {
        audio = readAudioFile(args.get("audio"));
        if (audio.channelCount() != 1 && audio.channelCount() != 2)
            throw HostError("'" + args.get("audio") + "' has " + std::to_string(audio.channelCount()) +
                            " channels; tamberly-host plays mono or stereo files");
    }

    Session session(args.get("bundle", defaultBundlePath()));
    PluginInstance& plugin = *session.plugin;
    if (args.has("state-in"))
        applyStateFile(plugin, args.get("state-in"), stateIn);
    for (const auto& s : resolveSettings(plugin, args.all("param"))) plugin.setParameter(s.param.id, s.normalized);

    auto view = IPtr<IPlugView>::adopt(plugin.controller()->createView("editor"));
    if (!view)
        throw HostError("editor: the plug-in has no editor view");
    PlugFrame frame(session.host.runLoop());
    view->setFrame(&frame);
    struct Detach {
        IPlugView* view;
        IHeadlessEditor* editor = nullptr;
        ~Detach() {
            if (editor) {
                editor->closeHeadless();
                editor->release();
            }
            view->setFrame(nullptr);
        }
    } detach{view.get()};

    void* obj = nullptr;
    if (view->queryInterface(IHeadlessEditor::iid, &obj) != kResultOk || !obj)
        throw HostError("editor: the plug-in's view cannot be drawn without a window");
    auto* editor = static_cast<IHeadlessEditor*>(obj);
    if (editor->openHeadless(static_cast<float>(scale)) != kResultOk) {
        editor->release();
        throw HostError("editor: the plug-in's editor did not open");
    }
    detach.editor = editor;
    settle(session.host.runLoop(), editor);

    // Every event must land on the design canvas (the view's size at scale 1).
    ViewRect opened;
    view->getSize(&opened);
    const float canvasW = static_cast<float>(opened.getWidth() / scale),
                canvasH = static_cast<float>(opened.getHeight() / scale);
    auto requireOnCanvas = [&](const Point& p, const std::string& option, const std::string& text) {
        if (!(p.x >= 0 && p.y >= 0 && p.x < canvasW && p.y < canvasH)) {
            char size[64];
            std::snprintf(size, sizeof size, "%.0f x %.0f", static_cast<double>(canvasW), static_cast<double>(canvasH));
            throw UsageError("editor: " + option + " " + text + " is outside the canvas (" + size +
                             " design units, from 0,0)");
        }
    };
    for (const auto& e : events) {
        if (e.key == "type")
            continue;
        requireOnCanvas(e.from, "--" + e.key, e.value);
        if (e.key == "drag")
            requireOnCanvas(e.to, "--drag", e.value);
    }

    // Audio played with the editor open, so its meters and readouts show it.
    if (audio.channelCount() > 0) {
        plugin.configure(audio.channelCount(), audio.sampleRate, 512, Vst::kRealtime);
        plugin.setActive(true);
        plugin.setProcessing(true);
        RenderOptions options;
        options.afterBlock = [editor] { editor->tick(); };
        renderThrough(plugin, session.host.runLoop(), audio, options);
    }

    for (const auto& e : events) {
        const std::size_t editsBefore = session.handler.calls().size();
        tresult r = kResultOk;
        if (e.key == "click")
            r = editor->click(e.from.x, e.from.y, e.from.flags);
        else if (e.key == "move")
            r = editor->moveTo(e.from.x, e.from.y);
        else if (e.key == "drag")
            r = editor->drag(e.from.x, e.from.y, e.to.x, e.to.y, e.to.flags);
        else {
            r = editor->typeText(e.value.c_str());
            if (r == kResultFalse)
                throw HostError("editor: --type '" + e.value + "': no text entry is open");
        }
        if (r != kResultOk)
            throw HostError("editor: the editor refused --" + e.key + " " + e.value);
        settle(session.host.runLoop(), editor);
        reportEdits("--" + e.key + " " + e.value, session.handler, editsBefore, plugin);
    }

    const std::string png = args.get("png");
    if (editor->renderPNG(png.c_str()) != kResultOk)
        throw HostError("editor: could not write '" + png + "'");
    ViewRect size;
    view->getSize(&size);
    if (audio.channelCount() > 0) {
        plugin.setProcessing(false);
        plugin.setActive(false);
    }
    std::printf("wrote %s (editor %d x %d at scale %g)\n", png.c_str(), size.getWidth(), size.getHeight(), scale);
    if (args.has("state-out"))
        writeBinaryFile(args.get("state-out"), plugin.getState());

    return 0;
}

} // namespace tamberly::host
