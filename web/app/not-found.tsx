import { MotionRoot } from "@/components/ui/MotionRoot";
import { NotFoundPage } from "@/components/site/NotFoundPage";
import { PreloadLogo } from "@/components/site/PreloadLogo";

export default function NotFound() {
  return (
    <MotionRoot>
      <PreloadLogo />
      <NotFoundPage />
    </MotionRoot>
  );
}
