#!/usr/bin/perl
# export-base.pl <dll>: lld (before 17) numbers a DLL's export address table
# from ordinal base 0, with an empty slot for ordinal 0; ld and link.exe
# start at the lowest ordinal, 1. The table is moved to base 1 in place: the
# same ordinals reach the same functions, and NumberOfFunctions counts the
# exports again. A table that does not start with the empty slot is left.
use strict;
use warnings;
my $file = shift or die "usage: export-base.pl <dll>\n";
open(my $fh, '+<:raw', $file) or die "$file: $!\n";
local $/;
my $pe = <$fh>;
my $nt = unpack('V', substr($pe, 0x3C, 4));
die "$file: not a PE file\n" unless substr($pe, $nt, 4) eq "PE\0\0";
my ($sections, $optSize) = unpack('v x12 v', substr($pe, $nt + 6, 16));
my $opt = $nt + 24;
my $dirs = $opt + (unpack('v', substr($pe, $opt, 2)) == 0x20B ? 112 : 96);
my $exportRva = unpack('V', substr($pe, $dirs, 4));
exit 0 unless $exportRva;
# File offset of an RVA, through the section headers.
sub offset {
    my ($rva) = @_;
    for my $i (0 .. $sections - 1) {
        my ($vsize, $va, $rawSize, $raw) = unpack('V4', substr($pe, $opt + $optSize + 40 * $i + 8, 16));
        my $size = $vsize > $rawSize ? $vsize : $rawSize;
        return $rva - $va + $raw if $rva >= $va && $rva < $va + $size;
    }
    die "$file: RVA $rva in no section\n";
}
my $dir = offset($exportRva);
my ($base, $functions, $names, $eat, undef, $ordinals) = unpack('V6', substr($pe, $dir + 16, 24));
exit 0 unless $base == 0 && $functions > 0 && unpack('V', substr($pe, offset($eat), 4)) == 0;
substr($pe, $dir + 16, 8) = pack('VV', 1, $functions - 1);
substr($pe, $dir + 28, 4) = pack('V', $eat + 4);
my $at = offset($ordinals);
for my $i (0 .. $names - 1) {
    my $index = unpack('v', substr($pe, $at + 2 * $i, 2));
    die "$file: a name at the empty ordinal 0\n" unless $index;
    substr($pe, $at + 2 * $i, 2) = pack('v', $index - 1);
}
seek($fh, 0, 0);
print $fh $pe;
close($fh) or die "$file: $!\n";
