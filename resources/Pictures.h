#pragma once
// The pictures of the windows, compiled in as resources under ":/pictures/".

namespace pictures {

/// Registers the resources of this static library; call once before the first window.
void init();

} // namespace pictures
