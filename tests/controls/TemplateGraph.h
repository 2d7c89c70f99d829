#pragma once
// The designer's template graph, 100 x 100 points over the range 0..255, white with a black
// outline (no grid colour: tests that look at the grid set their own).

#include "controls/FMXGraph.h"

inline TFMXGraph* TemplateGraph()
{
    auto* g = new TFMXGraph;
    g->SetXAxisFreq(8);
    g->SetYAxisFreq(32);
    g->SetXAxisPoints(32);
    g->SetYAxisMinimum(0);
    g->SetYAxisMaximum(255);
    g->SetBackgroundColor(0xFFFFFFFF);
    g->SetOutlineColor(0xFF000000);
    return g;
}
