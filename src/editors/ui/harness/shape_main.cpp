// stampwise-shape-editor CLIP [PROJECT.stampwise]: the shape editor on its own (see EditorHarness.h).

#include "editors/ui/ShapeEditor.h"
#include "editors/ui/harness/EditorHarness.h"

int main(int argc, char** argv) {
  return RunEditorHarness<ShapeEditor>(argc, argv, "stampwise-shape-editor");
}
