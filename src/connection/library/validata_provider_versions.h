// What the provider's two interface generations share with the provider
// itself: the block helpers of both, and the one place that makes a provider
// of either generation. Used by the provider's own two files only.
#pragma once

#include <QByteArray>
#include <memory>

#include "connection/library/validata_provider.h"

namespace connection {

namespace detail {

inline bool IsEmptyBlock(const TMemBlk& Block) { return Block.len == 0 && Block.buf == nullptr; }
// A block the provider only reads; it is never written through.
inline TMemBlk* ReadOnly(const TMemBlk& Block) { return const_cast<TMemBlk*>(&Block); }
// A file name for the provider, or null for none.
inline const char* OptionalPath(const QByteArray& Text) { return Text.isEmpty() ? nullptr : Text.constData(); }

}  // namespace detail

// A provider of the simple-format (V6 false) or the CMS generation, not yet bound.
std::unique_ptr<TValidataCryptoProvider> MakeValidataProviderVersion(bool V6);

}  // namespace connection
