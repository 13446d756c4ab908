// A property list of arrays each holding the next, written by Python: `python3 -c SCRIPT FILE
// DEPTH FORM` writes FILE with its innermost array at DEPTH (the top at 0), as FORM ("xml" or
// "binary") writes it, however deep (plistlib's own writer recurses, and stops long before).
#pragma once

namespace testsupport {

inline constexpr const char* kWriteNestedList = R"PY(
import struct, sys
f, depth, form = sys.argv[1], int(sys.argv[2]), sys.argv[3]
n = depth + 1
if form == 'xml':
    body = b'<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0">' + b'<array>' * n + b'</array>' * n + b'</plist>\n'
else:
    objects = b''.join(b'\xa1' + struct.pack('>I', i + 1) for i in range(n - 1)) + b'\xa0'
    table = b''.join(struct.pack('>I', 8 + 5 * i) for i in range(n))
    body = b'bplist00' + objects + table + struct.pack('>6xBBQQQ', 4, 4, n, 0, 8 + len(objects))
open(f, 'wb').write(body)
)PY";

}  // namespace testsupport
