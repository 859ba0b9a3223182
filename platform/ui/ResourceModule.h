#pragma once

#include <QIcon>
#include <QImage>
#include <QString>

namespace platform::ui {

struct DialogTemplate;

// The application's resource module: strings, pictures, icons and dialog templates by id.
// Pages are given one and ask it by id; tests can hand pages a module of their own.
class ResourceModule {
public:
    virtual ~ResourceModule() = default;

    // The string with this id; empty when there is none.
    virtual QString String(int id) const = 0;
    // The picture (bitmap) with this id; a null image when there is none.
    virtual QImage Picture(int id) const = 0;
    // The picture with this id drawn afresh at this size, for modules that draw their pictures;
    // a null image when there is none or the module cannot.
    virtual QImage PictureAtSize(int /*id*/, QSize /*size*/) const { return {}; }
    // The icon with this id; a null icon when there is none.
    virtual QIcon Icon(int id) const = 0;
    // The dialog template with this id; null when there is none. The module keeps it alive.
    virtual const DialogTemplate* Template(int id) const = 0;
};

} // namespace platform::ui
