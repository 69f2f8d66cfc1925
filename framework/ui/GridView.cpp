/*
 * Loads the grid's batch counter and delay switch from serialized fields.
 */
#include "framework/ui/GridView.h"

#include "engine/assets/FieldReader.h"

void GridView::ReadFields(engine::FieldReader& reader) {
    reader.Read("num", num);
    reader.Read("IsDelay", IsDelay);
}
