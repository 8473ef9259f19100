# Sourced by the scripts that run Wine in a test prefix. Wine takes the ANSI
# code page of each of its processes from that process's Unix locale
# (ru_RU.UTF-8: 1251, C.UTF-8: 1252), and a program that a Windows program
# starts inherits it; so every program of a prefix, Wine's daemons among
# them, must start with the one locale that the prefix was made for, which
# scripts/make-prefix.sh keeps in the prefix.

vantorel_default_locale=ru_RU.UTF-8

# The prefix DIR's locale; a prefix made without one is Russian, as every
# prefix of this bench was before the locale became a setting.
vantorel_prefix_locale() {
  local locale
  locale=$(cat "$1/.vantorel-locale" 2>/dev/null) || locale=
  echo "${locale:-$vantorel_default_locale}"
}

# Exports the prefix DIR's locale for what this script runs (LC_ALL
# emptied, so that a caller's cannot win over LANG).
vantorel_use_prefix_locale() {
  LANG=$(vantorel_prefix_locale "$1")
  export LANG LC_ALL=
}
