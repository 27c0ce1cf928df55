// The sizes of the front panels' controls, in logical pixels. The builder
// makes the widgets this size, the engine moves them by these steps, and the
// control export hands them to the artwork script, which draws every track,
// slot and scale to fit them.
#pragma once

namespace kw::geometry {

// A slider's thumb and a lever switch's cap: square.
inline constexpr int Thumb = 16;
// How far a slider's thumb travels: its Top at value 127 lies this far above
// its Top at value 0.
inline constexpr int SliderTravel = 80;
// From one position of a lever switch or toggle to the next.
inline constexpr int LeverStep = 10;
// A knob's body.
inline constexpr int KnobWidth = 28;
inline constexpr int KnobHeight = 26;
// A knob's handle, square, and where it circles on the body: its Left and
// Top at the centre of the circle, and the circle's radius.
inline constexpr int Handle = 4;
inline constexpr int HandleCentreLeft = 12;
inline constexpr int HandleCentreTop = 10;
inline constexpr int HandleRadius = 5;
// Where a handle sits before the panel first shows a value.
inline constexpr int HandleAtLoadLeft = 12;
inline constexpr int HandleAtLoadTop = 6;
// One LED of a selector: square.
inline constexpr int Led = 14;
// The editor's keyboard picture and its 3D buttons (square), with the icon
// inside a button.
inline constexpr int KeysWidth = 43;
inline constexpr int KeysHeight = 22;
inline constexpr int Button3D = 22;

} // namespace kw::geometry
