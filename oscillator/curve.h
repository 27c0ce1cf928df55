// The oscillator's curve: 18 segments in the drawing area's pixel rows 0..127
// (row 0 at the top is the highest value; the level of row y is 127 - y).
// Building the ten shapes, inverting, scaling by amplitude and offset and
// back, and the staircase the drawing area shows. No window involved.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

namespace kw {

inline constexpr int OscSegments = 18;
inline constexpr int OscSegmentWidth = 7; // segment k spans the columns 7k to 7k + 7
inline constexpr int OscLastRow = 127;
inline constexpr int OscShapeCount = 10;
inline constexpr int OscDrawnShape = 8;
inline constexpr int OscRandomShape = 9;
// Where the builder level stands when the window loads.
inline constexpr int16_t OscBuilderLevelAtLoad = 63;

// What shape i is called: "double sawtooth", "ramp", ... "random".
const char* oscShapeName(int shape);

struct OscSegment {
    int16_t start = 0; // row
    int16_t end = 0;   // row
    bool operator==(const OscSegment&) const = default;
};
using OscRows = std::array<OscSegment, OscSegments>;

// Builds shape `shape` (0..9) into `rows`. `level` is the builder level: read
// by the random shape, left behind by the shapes that move it. `random` gives
// values in [0, 1) for the random shape. The drawn shape (8) leaves `rows` as
// they are.
void buildOscShape(int shape, OscRows& rows, int16_t& level, const std::function<double()>& random);

// Every start and end row r becomes 127 - r.
void invertOscRows(OscRows& rows);

// One row scaled by amplitude a (0..127) and offset d (-64..64): a / 64 * r +
// 63 - a - d, truncated toward zero, then limited to 0..127.
int16_t scaleOscRow(int row, int a, int d);
// The whole curve scaled.
OscRows scaleOscRows(const OscRows& shape, int a, int d);
// The shape row a shown row comes from: (d + row + a - 63) / a * 64, to the
// nearest integer (halves to even). a must not be 0.
int16_t unscaleOscRow(int row, int a, int d);

// The segment that the column x falls in: 7k..7k+6 is segment k for k up to
// 16, segment 17 takes every column from 119 on, and a negative column none
// (-1).
int oscSegmentAt(int x);

// A line in the drawing area, in its pixels.
struct OscLine {
    int16_t x1 = 0;
    int16_t y1 = 0;
    int16_t x2 = 0;
    int16_t y2 = 0;
    bool operator==(const OscLine&) const = default;
};
// Where an unneeded connector waits, outside the visible area.
inline constexpr OscLine OscParkedLine{130, 0, 137, 0};

// What the drawing area shows: 18 segments and the connectors between them
// (connectors[k] joins segment k - 1 to segment k; connectors[0] is never
// used and stays parked).
struct OscPicture {
    std::array<OscLine, OscSegments> segments{};
    std::array<OscLine, OscSegments> connectors{};

    OscPicture();
    // Segment k drawn from row `start` to row `end`.
    void drawSegment(int k, int start, int end);
    // The staircase: every segment flat at its start row, a vertical
    // connector at x = 7k from segment k - 1's end row to segment k's start
    // row, parked when the two rows are equal.
    void CheckVLines();
    bool isParked(int k) const { return connectors[k] == OscParkedLine; }
};

} // namespace kw
