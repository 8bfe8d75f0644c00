#pragma once

// What screen readers (and scripted tests on the accessibility bus) see of the editors' painted
// widgets: the knob sliders and the time line are sliders with a value (the knob's place on its
// track, the play-head's pixel on the time line), the frame display is a picture.

// Installs the factory once; every painted editor widget calls it when it is made.
void InstallEditorAccessibility();
