# cmake -DIN=font.ttf -DOUT=file.cpp -P embed_font.cmake: writes the font's bytes as the array
# kRoboto (see src/roboto.h), so that the launcher carries its one font inside the program.
file(READ "${IN}" hex HEX)
string(LENGTH "${hex}" n)
math(EXPR bytes "${n} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," body "${hex}")
string(REGEX REPLACE "((0x..,){24})" "\\1\n" body "${body}")
file(WRITE "${OUT}.tmp" "// Generated from ${IN} by embed_font.cmake; do not edit.\n"
  "#include \"launcher/src/roboto.h\"\n"
  "alignas(4) const unsigned char kRoboto[] = {\n${body}\n};\n"
  "const unsigned int kRobotoSize = ${bytes};\n")
file(RENAME "${OUT}.tmp" "${OUT}")
