# The programs' --help as help2man reads a synopsis: the first line's
# "usage:" as "Usage:", each further form of the command (a line that starts
# with the program's name) as "  or: ...", and a line that carries on the
# form before it joined to it. The rest passes as it is.
NR == 1 { sub(/^usage:/, "Usage:"); line = $0; next }
!done && /^$/ { print line; done = 1; print; next }
!done && /^ +[a-z]/ { print line; sub(/^ +/, "  or: "); line = $0; next }
!done { sub(/^ +/, " "); line = line $0; next }
{ print }
END { if (!done) print line }
