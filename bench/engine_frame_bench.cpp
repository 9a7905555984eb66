// One headless engine frame over 200 nodes, with 60 tweens running and 100 routines waiting.

#include <benchmark/benchmark.h>

#include "engine/components.h"
#include "engine/headless.h"

namespace {

using namespace engine;

// Times one engine step over a canvas tree of panels, images and texts that carries a constant
// load of tweens and routines. LongWait supplies the routines: each wait lasts 3600 s, or 216,000
// steps of 1/60 s, and the endless loop then waits again, so a routine never finishes during a
// run.
Routine LongWait() {
    for (;;) co_await Wait(3600.0);
}

void BM_EngineFrame(benchmark::State& state) {
    HeadlessEngine h;
    Canvas* canvas = h->CreateCanvas("Canvas", {720, 1280}, 0.5f);
    std::vector<Node*> nodes;
    // 200 nodes: 20 panels of 9 children each plus their images and texts.
    for (int p = 0; p < 20; ++p) {
        Node* panel = h->CreateNode("panel", canvas->node());
        panel->AddComponent<Image>();
        nodes.push_back(panel);
        for (int c = 0; c < 9; ++c) {
            Node* n = h->CreateNode("item", panel);
            n->anchoredPosition = {c * 10.0f, p * 10.0f};
            if (c % 2) n->AddComponent<Text>()->text = "label";
            else n->AddComponent<Image>();
            nodes.push_back(n);
        }
    }
    for (int i = 0; i < 60; ++i) {
        // Every third node gets a tween, the last being nodes[177], so no node has two.
        Node* n = nodes[i * 3];
        // Looping -1 times repeats without end, which keeps the tween count steady however many
        // iterations run.
        MoveAnchored(n, {500, 500}, 1.0f)->SetEase(Ease::OutCubic)->SetLoops(-1, LoopType::Yoyo);
    }
    for (int i = 0; i < 100; ++i) h->Routines().Start(LongWait(), nodes[i * 2]);
    h.Run(2);
    for (auto _ : state) h->Step(1.0f / 60.0f);
    // Read after the loop, these counts show whether the intended load was still there at the end.
    state.counters["tweens"] = static_cast<double>(h->Tweens().Count());
    state.counters["routines"] = static_cast<double>(h->Routines().Count());
    state.counters["nodes"] = static_cast<double>(nodes.size());
}
BENCHMARK(BM_EngineFrame);

}  // namespace
