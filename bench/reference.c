/* The least a C program can do to be the program up to its prompt: the same
   bytes and flushes, the device check, the pause and the integer read. The
   benchmark measures the program against it. */
#include <stdio.h>
#include <stdlib.h>

#include "reference_texts.h"

int main(void) {
  int answer = 0;
  /* Line buffering flushes at every line end, as the program does. */
  setvbuf(stdout, NULL, _IOLBF, BUFSIZ);
  fputs(introduction_block, stdout);
  system("adb devices");
  fputs(device_hint_block, stdout);
  fflush(stdout);
  getchar();
  fputs(plan_block, stdout);
  fputs(confirmation_block, stdout);
  fflush(stdout);
  if (scanf("%d", &answer) != 1) answer = 0;
  return answer == 1 ? 1 : 0;
}
