// stampwise-text-editor CLIP [PROJECT.stampwise]: the text editor on its own (see EditorHarness.h).

#include "editors/ui/TextEditor.h"
#include "editors/ui/harness/EditorHarness.h"

int main(int argc, char** argv) {
  return RunEditorHarness<TextEditor>(argc, argv, "stampwise-text-editor");
}
