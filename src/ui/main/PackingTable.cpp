/*
 * Fills in the packing table's widget factories where the caller left them empty; those already
 * set stay as they are. A widget is made only when its factory is called.
 */
#include "ui/main/PackingTable.h"

#include "ui/main/ActionBar.h"
#include "ui/main/CombineBanner.h"
#include "ui/main/DecisionColumn.h"

ContentViewParts withPackingTable(ContentViewParts parts) {
    if (!parts.combineBanner) {
        parts.combineBanner = [](Store& store, const Order& order) {
            return new CombineBanner(store, order);
        };
    }
    if (!parts.decisionColumn) {
        parts.decisionColumn = [](Store& store) { return new DecisionColumn(store); };
    }
    if (!parts.actionBar) {
        parts.actionBar = [](Store& store) { return new ActionBar(store); };
    }
    return parts;
}
