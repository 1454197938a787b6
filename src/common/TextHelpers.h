#pragma once

#include <QString>

#include <optional>

// Fills a message text: every "%1%" becomes a1, and, when they are given, every "%2%" becomes a2
// and every "%3%" a3. The replacements happen in that order.
QString FormatMessageArgs(const QString &text, const QString &a1, const std::optional<QString> &a2 = std::nullopt,
                          const std::optional<QString> &a3 = std::nullopt);
