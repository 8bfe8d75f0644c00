// stampwise-image-editor CLIP [PROJECT.stampwise]: the picture editor with its image library on its own
// (see EditorHarness.h). The library shows the program folder's Example/ categories.

#include "editors/ui/ImageEditor.h"
#include "editors/ui/harness/EditorHarness.h"

int main(int argc, char** argv) {
  return RunEditorHarness<ImageEditor>(argc, argv, "stampwise-image-editor");
}
