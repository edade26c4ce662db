#include "editor/draw/scaled_frame.h"

#include "editor/draw/area_reduce.h"
#include "editor/draw/editor_size.h"

namespace plomir {

namespace {

// The whole scale the frame is drawn at: the smallest whose layout covers the
// target on both sides.
int32_t wholeScaleFor(int32_t width, int32_t height) {
  int32_t k = 1;
  while (k < kMaxDrawScale && (kEditorWidth * k < width || kEditorHeight * k < height)) ++k;
  return k;
}

bool isWholeScale(int32_t width, int32_t height, int32_t k) {
  return width == kEditorWidth * k && height == kEditorHeight * k;
}

// Target rows reduced per band: the band of the whole-scale frame they take
// is drawn and reduced while it is still in the cache, instead of the whole
// frame drawn out to memory and read back. A band is drawn by the whole
// frame's calls, each passing over what misses the band, so bands are not
// made much smaller than this. The reduction's tables are held beside the
// band, within the same bytes.
constexpr int64_t kBandBytes = 1024 * 1024;

int64_t bandTargetRows(int32_t width, int32_t height, int32_t k) {
  const int64_t sourceWidth = int64_t{kEditorWidth} * k, sourceHeight = int64_t{kEditorHeight} * k;
  const int64_t tableBytes = areaReduceTablePixels(width, kEditorWidth * k) * static_cast<int64_t>(sizeof(uint32_t));
  const int64_t bytes = kBandBytes - tableBytes;
  const int64_t sourceRows = bytes / (sourceWidth * static_cast<int64_t>(sizeof(uint32_t)));
  const int64_t rows = (sourceRows - 8) * height / sourceHeight;
  return rows > 1 ? rows : 1;
}

// Source rows a band can take: those its target rows cover, with two more
// target rows where the reduction takes rows in groups, one more source row
// at each end where target rows start and end inside one, and the row before
// them that the first is compared with.
int64_t bandSourceRows(int32_t width, int32_t height, int32_t k) {
  const int64_t sourceHeight = int64_t{kEditorHeight} * k;
  return ((bandTargetRows(width, height, k) + 2) * sourceHeight + height - 1) / height + 3;
}

}  // namespace

int64_t scaledFrameScratchPixels(int32_t width, int32_t height) {
  if (!isEditorSize(width, height)) return 0;
  const int32_t k = wholeScaleFor(width, height);
  if (isWholeScale(width, height, k)) return 0;
  return bandSourceRows(width, height, k) * kEditorWidth * k + areaReduceTablePixels(width, kEditorWidth * k);
}

// Between whole scales the frame is drawn at the next one up and reduced by
// area: every shape keeps the proportions and weight it has at the whole
// scales, where drawing at the size itself would round each one differently.
void renderEditorScaled(Canvas& canvas, uint32_t* scratch, const EditorViewState& state) {
  if (canvas.pixels == nullptr || state.values == nullptr || !isEditorSize(canvas.width, canvas.height)) return;
  const int32_t k = wholeScaleFor(canvas.width, canvas.height);
  if (isWholeScale(canvas.width, canvas.height, k)) {
    Canvas target{canvas.pixels, canvas.width, canvas.height, k};
    return renderEditor(target, state);
  }
  if (scratch == nullptr) return;
  const int32_t sourceWidth = kEditorWidth * k, sourceHeight = kEditorHeight * k;
  const int64_t bandPixels = bandSourceRows(canvas.width, canvas.height, k) * sourceWidth;
  AreaReduction reduction;
  if (!beginAreaReduce(reduction, sourceWidth, sourceHeight, canvas, scratch + bandPixels)) return;
  const int64_t step = bandTargetRows(canvas.width, canvas.height, k);
  for (int64_t done = 0; done < canvas.height; done += step) {
    int64_t first = 0, end = 0;
    areaReduceBandRows(reduction, done + step, first, end);
    Canvas band{scratch, sourceWidth, static_cast<int32_t>(end - first), k, static_cast<int32_t>(first)};
    renderEditor(band, state);
    areaReduceBand(reduction, scratch, first, done + step);
  }
}

}  // namespace plomir
