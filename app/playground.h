#ifndef PANES_PLAYGROUND_H
#define PANES_PLAYGROUND_H

#include <QString>

namespace panes {

// The folders that the application opens when it is started without
// arguments: two sibling folders below one root in the user's data folder,
// filled with sample files on first start and reused as they are after.
struct Playground {
    QString root;
    QString left;
    QString right;

    // The playground below base (normally the application's data folder).
    static Playground at(const QString &base);

    // Creates the playground when its root is missing; makes a missing left
    // or right folder again. Returns false with a message in error when a
    // folder or file cannot be made.
    bool ensure(QString *error) const;

    // Size of the large sample file: big enough that a copy of it shows the
    // progress of its chunks.
    static constexpr qint64 largeFileSize = 24 * 1024 * 1024;
};

} // namespace panes

#endif
