#pragma once

#include <cstdint>

namespace plomir {

// The editor's window sizes: the 1024 x 680 layout at a scale f from 1 to 4,
// each side rounded on its own (round(1024 f) x round(680 f)). Content scale,
// resizing and the snapshot tool all go through this one rule, so a size that
// a content scale gives is always one that a resize accepts.
struct EditorSize {
  int32_t width;
  int32_t height;
};

inline constexpr double kEditorMinScale = 1.0;
inline constexpr double kEditorMaxScale = 4.0;

// The size for a scale in [1, 4]; the caller refuses any other scale.
EditorSize editorSizeForScale(double scale);

// True when some scale in [1, 4] gives exactly this size.
bool isEditorSize(int64_t width, int64_t height);

// An editor size is returned unchanged; any other size gives the editor size
// at the scale nearest to it in the least-squares sense, held within [1, 4].
EditorSize nearestEditorSize(int64_t width, int64_t height);

}  // namespace plomir
