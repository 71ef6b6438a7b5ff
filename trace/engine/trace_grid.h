#pragma once
// The source and classification steps of the trace: the pixel grid built
// from an image (two faces per pixel, one colour per pixel), the fallback
// grid of one cell when there is no usable image, the classification of
// every pixel as interior (material id 0) or exterior (1), and the output
// an Esc abort leaves behind.
#include <cstdint>

#include "host/bmm/bitmap.h"
#include "host/geom/color.h"
#include "host/mesh/mesh.h"
#include "trace/engine/trace_color.h"
#include "trace/engine/trace_escape.h"
#include "trace/engine/trace_workdata.h"

namespace trace {

// The image a grid is built from, read one row at a time.
class TracePixelSource {
 public:
  virtual ~TracePixelSource() = default;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  // Reads the Width() pixels of row y (0 is the top row) into row; false
  // when the image cannot give them.
  virtual bool ReadRow(int y, BMM_Color_64* row) = 0;
};

// The largest image traced: 2^24 pixels (4096 x 4096). Every pixel makes two
// faces, a vertex and a colour, and each stage keeps its mesh, so a larger
// image is refused as a failed source rather than exhausting memory.
inline constexpr int64_t kMaxTracePixels = int64_t(1) << 24;

enum class GridResult { Built, Failed, Aborted };

// Builds gridMesh, pixelRows, pixelColors and frameVerts from source, or the
// 1 x 1 fallback grid (no colours) when source is null. Failed: the image
// is empty, larger than kMaxTracePixels or a row could not be read; nothing
// of it is kept. Aborted: Esc was held; the source data and stage meshes
// are cleared. Esc is polled once per image row and once per face row.
GridResult BuildPixelGrid(TraceWorkData& work, TracePixelSource* source, TraceEscapeState& esc);

struct ClassifySettings {
  Color color;  // the interior colour
  ClassifyThresholds thresholds;
};

// Sizes and fills interiorFaces and exteriorFaces and sets the grid faces'
// material ids. Without a usable source the two faces of the fallback grid
// are exterior. Esc is polled after every pixel; false when it aborted.
bool ClassifyPixels(TraceWorkData& work, const ClassifySettings& s, bool usableSource, TraceEscapeState& esc);

// The output after an abort: a width x length rectangle of two faces with
// default mapping on channel 1.
void ResetOutputMesh(Mesh& out, float width, float length);

}  // namespace trace
