#pragma once

class QWidget;

// Opens or collapses a panel: its maximum height runs from `from` to `to`
// over 250 ms.
void animate_maximum_height(QWidget *widget, int from, int to);
