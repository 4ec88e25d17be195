#pragma once

#include "widgets/ModelloTesti.h"

#include <functional>

namespace bn {

// A text list whose rows come a page at a time as the view scrolls to the
// end: `altre` tells whether pages are left, `leggi` reads the next one and
// tells the model of its rows.
class ModelloPagine : public ModelloTesti {
public:
    using ModelloTesti::ModelloTesti;

    std::function<bool()> altre;
    std::function<void()> leggi;

    bool canFetchMore(const QModelIndex& parent) const override {
        return !parent.isValid() && altre && altre();
    }
    void fetchMore(const QModelIndex& parent) override {
        if (!parent.isValid() && leggi) leggi();
    }
};

} // namespace bn
