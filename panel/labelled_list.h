// A drop-down list that assistive tools know by its accessible name (its
// label), with the entry it shows as its value and text. Qt's own interface
// for a QComboBox on Linux names the list by the entry it shows and leaves
// the label to a relation that the bus tools do not read as a name. Its
// interface lives with the panel's (panel/accessibility.cpp).
#pragma once

#include <QComboBox>

namespace kw {

class LabelledList : public QComboBox {
    Q_OBJECT
public:
    explicit LabelledList(QWidget* parent = nullptr);
};

} // namespace kw
