#pragma once
// The record viewer: the record page over a slot of a record list, turned with the
// movement keys.

namespace velm {

// The list a record page is opened over (screens/list_view.h).
struct ListView;

// The record page over slot p of list `kind` of `count` slots.
void record_viewer(int kind, int count, int p);
// A record page whose keys move the list's own cursor (the list is not drawn while it is
// covered; the caller draws it again after).
void record_page_over_list(ListView& v, const char* headerFormat);

}  // namespace velm
