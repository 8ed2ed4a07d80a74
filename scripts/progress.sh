# Sourced by run.sh: Ninja's progress, one line for every tenth of the work, instead of every
# compiler call. Read line by line in the shell, so each line shows as soon as Ninja prints it
# (awk would hold its input back while it reads from a pipe).
zephyrun_build_progress() {
  local line done all step shown=0
  while IFS= read -r line; do
    if [[ $line =~ ^\[([0-9]+)/([0-9]+)\] ]]; then
      done=${BASH_REMATCH[1]}
      all=${BASH_REMATCH[2]}
      step=$((done * 10 / all))
      if ((step > shown)); then
        shown=$step
        printf '    %d of %d steps\n' "$done" "$all"
      fi
    fi
  done
}
