#pragma once
// What a screen reader is told about a button, check box, radio button or menu item. Qt 6.4's
// own interface for Quick items never reports a disabled control (an "Analizar" that cannot act
// reads "enabled, sensitive" over AT-SPI); this one reports everything as Qt's does (role, name,
// description, state, press and toggle), with `disabled` from the item's own `enabled`, and
// the menu bar's entries as menu items.

namespace moravik::ControlAccessible {

// Installs the interface for every such control made from now on. Call once, before the window
// loads.
void install();

} // namespace moravik::ControlAccessible
