/*
 * Instantiates the escape table, which its constructor fills at compile time.
 */
#include "HtmlEscape.h"

constexpr HtmlEntityTable kHtmlEntities;
