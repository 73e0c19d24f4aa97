// Runs the plug-in's bleed gate over a mix and applies the very filters it
// designs to the voice and the bleed parts on their own, so their levels
// after the gate can be measured exactly.
//   gate_render WEIGHTS IN.f32 OUT.f32 FRAMES
// IN holds FRAMES frames of three float32 channels (mix, voice, bleed),
// OUT receives the same three channels after the gate.
#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>

#include "dsp/bleed/BandGainGate.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: gate_render WEIGHTS IN.f32 OUT.f32 FRAMES\n");
        return 2;
    }
    using Gate = brackmoore::dsp::BandGainGate<1024, 128, 512, 128, 3>;
    auto weights = std::make_unique<Gate::Weights>();
    std::ifstream file(argv[1], std::ios::binary);
    const auto status = brackmoore::dsp::bandgainio::read<1024, 128, 513, 128>(file, *weights);
    if (status != brackmoore::dsp::bandgainio::Status::ok) {
        std::fprintf(stderr, "weights: %s\n", brackmoore::dsp::bandgainio::describe(status).c_str());
        return 1;
    }
    const std::size_t frames = std::stoul(argv[4]);
    std::vector<float> in(3 * frames), out(3 * frames);
    std::FILE* f = std::fopen(argv[2], "rb");
    if (!f || std::fread(in.data(), sizeof(float), in.size(), f) != in.size())
        return 1;
    std::fclose(f);

    auto gate = std::make_unique<Gate>();
    gate->model.install(weights.get());
    gate->channels = 3;
    gate->mixChannels = 1; // the analysis hears the mix only
    gate->mixGain = 1.0f;
    gate->amount = 1.0f;
    for (std::size_t n = 0; n < frames; ++n) gate->processFrame(&in[3 * n], &out[3 * n]);

    f = std::fopen(argv[3], "wb");
    if (!f || std::fwrite(out.data(), sizeof(float), out.size(), f) != out.size())
        return 1;
    std::fclose(f);
    return 0;
}
