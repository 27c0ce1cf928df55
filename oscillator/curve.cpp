/*
 * Computes the oscillator's rows and the lines that show them. A built shape goes through
 * scaleOscRows to become the visible curve, drawSegment puts its rows into the picture, and
 * CheckVLines then flattens and joins the segments. unscaleOscRow leads back from a shown row to a
 * shape row.
 */
#include "oscillator/curve.h"

#include <algorithm>
#include <cmath>

#include "core/numbers.h"

namespace kw {

namespace {

int16_t row(double value) {
    return static_cast<int16_t>(roundHalfEven(value));
}

// 63 - 32 sin(k * 45 / 127), the angle in radians: 18 segments cover a little
// more than one turn. `rectified` takes the sine's absolute value.
int16_t sineRow(int k, bool rectified) {
    const double s = std::sin(k * 45.0 / 127.0);
    return row(63.0 - 32.0 * (rectified ? std::fabs(s) : s));
}

} // namespace

const char* oscShapeName(int shape) {
    static const char* const names[OscShapeCount] = {
        "double sawtooth", "ramp",  "square",      "triangle", "sine",
        "rectified sine",  "pulse", "alternating", "drawn",    "random"};
    return shape >= 0 && shape < OscShapeCount ? names[shape] : "";
}

void buildOscShape(int shape, OscRows& rows, int16_t& level,
                   const std::function<double()>& random) {
    switch (shape) {
    case 0: // double sawtooth: down in steps of 7, back to 96 below 38
        level = 96;
        for (OscSegment& s : rows) {
            // Tested before use, so a tooth starts at 96, 89 and so on to 40 and ends at 33: nine
            // segments, two teeth in all. The level is left at 33.
            if (level < 38)
                level = 96;
            s = {level, int16_t(level - 7)};
            level = int16_t(level - 7);
        }
        break;
    case 1: // ramp
        for (int k = 0; k < OscSegments; ++k)
            rows[k] = {int16_t(96 - 4 * k), int16_t(92 - 4 * k)};
        // The row where the last segment ends: 92 - 4 * 17.
        level = 24;
        break;
    case 2: // square
        for (int k = 0; k < OscSegments; ++k)
            rows[k].start = rows[k].end = k <= 8 ? 96 : 32;
        break;
    case 3: // triangle
        for (int k = 0; k < OscSegments; ++k) {
            if (k <= 8)
                rows[k] = {int16_t(96 - 7 * k), int16_t(89 - 7 * k)};
            else
                rows[k] = {int16_t(33 + 7 * (k - 9)), int16_t(40 + 7 * (k - 9))};
        }
        level = 96;
        break;
    case 4: // sine
    case 5: // rectified sine
        for (int k = 0; k < OscSegments; ++k)
            rows[k] = {sineRow(k, shape == 5), sineRow(k + 1, shape == 5)};
        level = 63;
        break;
    case 6: // pulse
        for (int k = 0; k < OscSegments; ++k)
            rows[k].start = rows[k].end = k == 0 ? 32 : 96;
        break;
    case 7: // alternating
        for (int k = 0; k < OscSegments; ++k)
            rows[k].start = rows[k].end = k % 2 == 0 ? 32 : 96;
        break;
    case OscRandomShape: // a random walk from where the builder level stands
        // Each start copies the end before it, so the line has no gaps. The ends are independent
        // of each other; without a source they all fall on row 127.
        for (int k = 0; k < OscSegments; ++k) {
            rows[k].start = k == 0 ? level : rows[k - 1].end;
            rows[k].end = row(127.0 - (random ? random() : 0.0) * 127.0);
        }
        level = rows[OscSegments - 1].end;
        break;
    default: // the drawn shape stays as it is
        break;
    }
}

void invertOscRows(OscRows& rows) {
    for (OscSegment& s : rows) {
        s.start = int16_t(OscLastRow - s.start);
        s.end = int16_t(OscLastRow - s.end);
    }
}

int16_t scaleOscRow(int r, int a, int d) {
    // At a = 64 and d = 0 row 96 becomes 95; at a = 0 every row becomes 63 - d before the limit.
    const double scaled = std::trunc(a / 64.0 * r + 63 - a - d);
    return static_cast<int16_t>(std::clamp(scaled, 0.0, double(OscLastRow)));
}

OscRows scaleOscRows(const OscRows& shape, int a, int d) {
    OscRows curve;
    for (int k = 0; k < OscSegments; ++k)
        curve[k] = {scaleOscRow(shape[k].start, a, d), scaleOscRow(shape[k].end, a, d)};
    return curve;
}

int16_t unscaleOscRow(int r, int a, int d) {
    // Row 95 at a = 64 and d = 0 gives 96 again. Rows that scaling cut off at 0 or 127 don't come
    // back, and the result may lie outside 0..127.
    return row(double(d + r + a - 63) / a * 64.0);
}

int oscSegmentAt(int x) {
    // Tested first because division truncates toward zero: -3 / 7 would pick segment 0.
    if (x < 0)
        return -1;
    return std::min(x / OscSegmentWidth, OscSegments - 1);
}

OscPicture::OscPicture() {
    for (int k = 0; k < OscSegments; ++k)
        drawSegment(k, 63, 63);
    connectors.fill(OscParkedLine);
}

void OscPicture::drawSegment(int k, int start, int end) {
    segments[k] = {int16_t(OscSegmentWidth * k), int16_t(start), int16_t(OscSegmentWidth * (k + 1)),
                   int16_t(end)};
}

void OscPicture::CheckVLines() {
    for (int k = 0; k < OscSegments; ++k) {
        // Going upward, segment k - 1 is already flat when its y2 is read below. Starts at 96 and
        // 89 give a connector from 96 to 89 at x = 7.
        segments[k].y2 = segments[k].y1;
        if (k == 0)
            continue;
        const int16_t from = segments[k - 1].y2;
        const int16_t to = segments[k].y1;
        const int16_t x = int16_t(OscSegmentWidth * k);
        connectors[k] = from == to ? OscParkedLine : OscLine{x, from, x, to};
    }
}

} // namespace kw
