#pragma once
// The diagnostic panel below the test: the type table as a grid, the answer list and the scale sums.
// It only displays; nothing here changes the test or the log.

class QString;
class WindowOps;

// Check box of grid column j (0 to 7) and type row r (1 to 16).
int GridBox(int column, int row);

// Label1's click: opens the panel and fills the grid from the type table.
void OpenPanel(WindowOps &w);
// Right click on the green circle: opens the panel when the name field holds an access name exactly.
void OpenPanelIfAccessName(WindowOps &w);
// Right click on the cream circle.
void ClosePanel(WindowOps &w);
