// The source of the libraries that only make the tree's precompiled headers
// (cmake/precompiled_headers.cmake): it has nothing of its own.
