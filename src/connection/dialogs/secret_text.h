// Wiping secrets: a password's characters are overwritten where they lie
// before the text lets go of them, so that freed memory does not keep them.
// Every copy that shares the buffer sees the wipe, which is the point: the
// line edit's own text shares its buffer with the copy text() hands out.
#pragma once

#include <QByteArray>
#include <QString>

namespace connection {

// Overwrites the characters of Text in place (and of every copy sharing its
// buffer), then empties it. Texts in read-only static data are only emptied.
void WipeText(QString& Text);
void WipeBytes(QByteArray& Bytes);

}  // namespace connection
