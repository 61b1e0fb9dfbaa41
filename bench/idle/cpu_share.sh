# Sourced by the measuring scripts here: a process's CPU time and the share of one core it makes.

tick=$(getconf CLK_TCK)

# User and system time so far of process $1 (all its threads), in clock ticks.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# The share of one core, in percent, that the ticks from $1 to $2 make over $3 seconds.
cpu_percent() {
    awk -v t="$(($2 - $1))" -v s="$3" -v hz="$tick" 'BEGIN { printf "%.1f", 100 * t / (s * hz) }'
}
