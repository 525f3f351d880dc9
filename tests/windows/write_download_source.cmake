# cmake -DFILE=<served file> -DOUT=<header> -P write_download_source.cmake: the served file's
# SHA-256 as the download launcher's pinned hash, taken once the file is built.
file(SHA256 "${FILE}" hash)
file(WRITE "${OUT}.new" "#pragma once\ninline constexpr const char* kE2eDownloadSha256 = \"${hash}\";\n")
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
