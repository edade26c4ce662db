#pragma once

#include <cstdint>

namespace plomir {

struct EditorCore;
class EditorLink;

// Codes of dragTarget besides the knob indexes 0 to 11.
inline constexpr int32_t kDragNone = -1;
inline constexpr int32_t kDragGestureField = -2;
inline constexpr int32_t kDragRepairButton = -3;
inline constexpr int32_t kDragMix = -4;
inline constexpr int32_t kDragOutput = -5;
inline constexpr int32_t kDragRandomButton = -6;

// Value change per pixel of vertical knob drag, and with shift held.
inline constexpr double kKnobDragScale = 0.004;
inline constexpr double kKnobFineDragScale = 0.00055;
inline constexpr double kKnobWheelStep = 0.025;
inline constexpr double kSliderWheelStep = 0.02;

// Pointer input on the fixed surface, in layout pixels, turned into parameter
// edits. Every edit writes the shown value first and then reports it to the
// host.
void mouseDown(EditorCore& core, int32_t x, int32_t y, bool shift, bool doubleClick);
void mouseMove(EditorCore& core, int32_t x, int32_t y, bool shift);
void mouseUp(EditorCore& core, int32_t x, int32_t y);
void mouseWheel(EditorCore& core, int32_t x, int32_t y, double steps);

// One self-contained begin, perform, end of one parameter.
void editParameter(EditorLink& link, uint32_t id, double value);
// Closes the gesture named by dragTarget with its endEdit calls; harmless
// when no gesture is open.
void endGesture(EditorCore& core);
// The knob whose hit box holds the point, in layout order, or -1.
int32_t hitKnob(int32_t x, int32_t y);

}  // namespace plomir
