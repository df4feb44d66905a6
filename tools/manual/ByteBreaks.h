#pragma once

class QTextDocument;

// Lets a line break between the bytes of a key or an address written as hexadecimal pairs
// with colons ("5e:a3:17:..."), which is one word to the layout and would otherwise be broken
// wherever the line ends, inside a byte. A break after a colon needs no mark: the colon says
// that the bytes go on.
class ByteBreaks {
public:
    static void Allow(QTextDocument& document);
};
