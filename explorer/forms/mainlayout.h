// The main window's layout as numbers: where the splitter x puts the tree,
// the splitter, the list view and the two captions, all in twips. A pure
// function, so that the rules can be read and tested without a window;
// frmMain::SizeControls applies the result step by step.
#pragma once

namespace mainlayout {

struct Input {
  float x;                // the splitter position asked for
  float outerWidth;       // the window's, frame included
  float innerHeight;      // the client area below the menu bar
  float titlesBottom;     // top + height of the title strip
  float statusBarHeight;  // 0 while the status bar is hidden
  float treeTop;          // nothing moves it; the list view and the splitter copy it
  // What the controls hold now: a step whose size is refused leaves the
  // control as it is, and the steps after it read that.
  float treeWidth, treeHeight, listViewWidth;
};

// The value each step sets, in the order of the steps. A negative width
// or height is one the control refuses when it is applied.
struct Plan {
  float x;  // the asked position brought into range
  float treeWidth;
  float splitterLeft;
  float listViewLeft;
  float listViewWidth;
  float caption0Width;
  float caption1Left;
  float caption1Width;
  float listViewTop;
  float treeHeight;
  float listViewHeight;
  float splitterTop;
  float splitterHeight;
};

inline constexpr float MinOuterWidth = 3000;
inline constexpr float MinSplit = 1500;  // also the least room right of the splitter

Plan plan(const Input &in);

}  // namespace mainlayout
