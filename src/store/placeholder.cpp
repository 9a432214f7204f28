// Replaced by the box store sources.
