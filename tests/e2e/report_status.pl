# Runs a command, as the end-to-end tests start the game, and reports on it in
# the current folder: its pid to "pid" once started; when it has ended, its
# exit status (128 + n for a death by signal n, as a shell gives it) to "exit",
# and the signal and whether it dumped core to "signal".
use strict;
use warnings;

my $pid = fork() // die "fork: $!";
if ($pid == 0) {
    exec @ARGV or exit 127;
}
open(my $out, '>', 'pid') or die "pid: $!";
print $out "$pid\n";
close $out;
waitpid($pid, 0);
my ($signal, $core) = ($? & 127, ($? & 128) ? 1 : 0);
open($out, '>', 'signal') or die "signal: $!";
print $out "SIGNAL=$signal CORE=$core\n";
close $out;
open($out, '>', 'exit') or die "exit: $!";
print $out 'EXIT=', ($signal ? 128 + $signal : $? >> 8), "\n";
close $out;
