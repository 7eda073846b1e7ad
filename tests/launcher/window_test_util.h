#pragma once
// The independent PNG reader of the window tests (tests/fixtures/png_probe.py, Python's zlib),
// and the loose colour comparison they read pixels with.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "launcher/launcher_run.h"

struct PngPixel {
    int x = 0, y = 0, r = 0, g = 0, b = 0, a = 0;
};

struct PngProbe {
    bool ok = false;
    int w = 0, h = 0;
    std::vector<PngPixel> pixels;
    std::string text;  // the reader's output, for failure messages
};

// Decodes the PNG `path` and reads the pixels at `points` ("X,Y": integers, or fractions of the
// size when they hold a point, e.g. "0.5,0.1").
inline PngProbe png_probe(const std::string& path, const std::vector<std::string>& points = {}) {
    std::vector<std::string> args = {"python3", FW_FIXTURES_DIR "/png_probe.py", path};
    args.insert(args.end(), points.begin(), points.end());
    TempDir user;
    const RunResult r = run_program("/usr/bin/env", args, user.path());
    PngProbe p;
    p.text = r.out + r.err;
    if (r.code != 0) return p;
    std::istringstream in(r.out);
    in >> p.w >> p.h;
    PngPixel px;
    while (in >> px.x >> px.y >> px.r >> px.g >> px.b >> px.a) p.pixels.push_back(px);
    p.ok = true;
    return p;
}

struct Rgb {
    int r, g, b;
};

// Colours are compared loosely: the renderer blends anti-aliased edges and translucent fills.
inline ::testing::AssertionResult near(const PngPixel& p, Rgb c, int tol = 12) {
    if (std::abs(p.r - c.r) <= tol && std::abs(p.g - c.g) <= tol && std::abs(p.b - c.b) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel " << p.x << "," << p.y << " is " << p.r << "," << p.g << "," << p.b
                                         << ", expected about " << c.r << "," << c.g << "," << c.b;
}
