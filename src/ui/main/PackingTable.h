#pragma once

#include "ui/main/ContentView.h"

// The packing table's own views for the main window: the combine banner, the decision column
// and the action bar. Entries already set in `parts` are kept.
ContentViewParts withPackingTable(ContentViewParts parts = {});
